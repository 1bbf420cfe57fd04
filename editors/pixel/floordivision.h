#pragma once

#include <QtGlobal>

// Division rounding towards minus infinity: positions left of or above the
// picture fall into the cell before it, not into cell 0.
inline qint64 floorDivision(qint64 value, qint64 divisor)
{
    const qint64 quotient = value / divisor;
    return quotient * divisor > value ? quotient - 1 : quotient;
}
