#pragma once

#include <QtGlobal>

#include <functional>

// The time source of the merge windows, in milliseconds since the epoch.
// Tests replace it so that they can set the time instead of waiting.
class UndoClock final
{
public:
    using Source = std::function<qint64()>;

    static qint64 now();
    // An empty source goes back to the system clock.
    static void setSource(Source source);
};
