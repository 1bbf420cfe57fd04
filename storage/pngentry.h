#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <functional>

// PNG bytes of an image as the project file stores it; empty when it cannot be
// encoded.
QByteArray encodePng(const QImage &image);

// The size a PNG declares in its header, read without decoding the pixels;
// invalid when the bytes are not a readable PNG.
QSize declaredPngSize(const QByteArray &bytes);

// Decodes a PNG in whatever format it holds; the declared size must pass
// `accept` before anything is decoded. A grey picture comes back as Indexed8
// with a grey colour table (see below).
QImage decodePng(const QByteArray &bytes, const std::function<bool(QSize)> &accept);

// Decodes a PNG of palette indexes. The declared size must pass `accept` before
// anything is decoded, so a hostile header cannot make us allocate. Qt reads an
// indexed image whose colours happen to form a grey ramp back as Grayscale8; its
// bytes are still the indexes, so it is returned as Indexed8. Anything else that
// is not indexed gives a null image.
QImage decodeIndexedPng(const QByteArray &bytes, const std::function<bool(QSize)> &accept);
