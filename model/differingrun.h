#pragma once

#include <QtGlobal>

#include <functional>

// Where two lists differ: the first `head` items and the last `tail` items
// are the same in both, and nothing outside them is. For lists of one length
// that are equal, head is that length and tail 0.
struct DifferingRun
{
    qsizetype head = 0;
    qsizetype tail = 0;
};

// `same` tells whether two items are the same; == by default.
template<typename List, typename Same = std::equal_to<>>
DifferingRun differingRun(const List &before, const List &after, Same same = {})
{
    DifferingRun run;
    const qsizetype shorter = qMin(before.size(), after.size());
    while (run.head < shorter && same(before.at(run.head), after.at(run.head)))
        ++run.head;
    while (run.tail < shorter - run.head
           && same(before.at(before.size() - 1 - run.tail), after.at(after.size() - 1 - run.tail))) {
        ++run.tail;
    }
    return run;
}
