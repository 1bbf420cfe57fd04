#pragma once

#include <cstddef>
#include <functional>

// Runs `work` on as many threads as there are cores, but no more than
// `threads`, this one among them; each call takes item numbers from 0 up to
// `items` with `take` until it gives false. Returns when every call has.
void onEveryCore(size_t items, size_t threads,
                 const std::function<void(const std::function<bool(size_t &)> &take)> &work);
