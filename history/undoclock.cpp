/*
 * Reads the merge-window time from a replaceable static source, or from the system clock while
 * that source is empty.
 */
#include "undoclock.h"

#include <QDateTime>

namespace {

UndoClock::Source &source()
{
    static UndoClock::Source current;
    return current;
}

} // namespace

qint64 UndoClock::now()
{
    const Source &clock = source();
    return clock ? clock() : QDateTime::currentMSecsSinceEpoch();
}

void UndoClock::setSource(Source clock)
{
    source() = std::move(clock);
}
