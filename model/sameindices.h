#pragma once

#include <QImage>

#include <cstring>

// QImage compares indexed images by colour, and entries that show alike
// would hide a changed index.
inline bool sameIndices(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return false;
    if (a.format() != QImage::Format_Indexed8)
        return a == b;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width())) != 0)
            return false;
    return true;
}

// sameIndices as a function object, for containers and logs of images.
struct SameIndices
{
    bool operator()(const QImage &a, const QImage &b) const { return sameIndices(a, b); }
};
