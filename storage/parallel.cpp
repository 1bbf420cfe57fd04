/*
 * Hands out item numbers through one shared atomic counter, so the calling thread and its helper
 * threads each pull the next unclaimed number until none remain, then the helpers are joined.
 */
#include "parallel.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

void onEveryCore(size_t items, size_t threads,
                 const std::function<void(const std::function<bool(size_t &)> &take)> &work)
{
    std::atomic<size_t> next{0};
    const std::function<bool(size_t &)> take = [&next, items](size_t &item) {
        // Each number goes to one caller only; past items the counter keeps rising, so take stays
        // false.
        item = next++;
        return item < items;
    };
    // An unknown core count (0) counts as one, and the caller always runs work itself, even when
    // threads is 0.
    threads = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), threads);
    std::vector<std::thread> workers;
    for (size_t i = 1; i < threads; ++i)
        workers.emplace_back(work, std::cref(take));
    work(take);
    for (std::thread &worker : workers)
        worker.join();
}
