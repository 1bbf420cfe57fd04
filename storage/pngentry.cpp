#include "pngentry.h"

#include <QBuffer>
#include <QImageReader>
#include <QThreadPool>

#include <cstring>

QByteArray encodePng(const QImage &image)
{
    if (image.isNull())
        return {};
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "png", -1))
        return {};
    return data;
}

QSize declaredPngSize(const QByteArray &bytes)
{
    // Refusing the declared size stops the decoder before any pixels are read.
    QSize declared;
    decodeIndexedPng(bytes, [&declared](QSize size) {
        declared = size;
        return false;
    });
    return declared;
}

namespace {

// The checks and the conversion every decoded PNG goes through.
QImage finishPng(QSize declared, const QImage &image)
{
    if (image.isNull() || image.size() != declared)
        return {};
    if (image.format() != QImage::Format_Grayscale8)
        return image;

    QImage indexed(image.size(), QImage::Format_Indexed8);
    if (indexed.isNull())
        return {};
    QList<QRgb> greys(256);
    for (int i = 0; i < 256; ++i)
        greys[i] = qRgb(i, i, i);
    indexed.setColorTable(greys);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(indexed.scanLine(y), image.constScanLine(y), size_t(image.width()));
    return indexed;
}

} // namespace

QImage decodePng(const QByteArray &bytes, const std::function<bool(QSize)> &accept, const DecodedPng *ahead)
{
    if (bytes.isEmpty())
        return {};
    if (ahead) {
        if (!ahead->declared.isValid() || !accept(ahead->declared))
            return {};
        return finishPng(ahead->declared, ahead->image);
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QSize declared = reader.size();
    if (!declared.isValid() || !accept(declared))
        return {};
    return finishPng(declared, reader.read());
}

QImage decodeIndexedPng(const QByteArray &bytes, const std::function<bool(QSize)> &accept, const DecodedPng *ahead)
{
    QImage image = decodePng(bytes, accept, ahead);
    if (image.format() != QImage::Format_Indexed8)
        return {};
    return image;
}

PngPrefetch::~PngPrefetch()
{
    // Nothing is waited for after this: the remaining entries are skipped.
    _next = _entries.size();
    wait();
}

void PngPrefetch::start(const QHash<QString, QByteArray> &entries, qint64 budget)
{
    wait();
    _entries.clear();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        _entries.emplace_back(it.key(), it.value());
    _decoded.assign(_entries.size(), DecodedPng());
    _done.assign(_entries.size(), 0);
    _index.clear();
    for (size_t i = 0; i < _entries.size(); ++i)
        _index.insert(_entries[i].first, i);
    _next = 0;
    _budget = budget;
    // The shared pool's threads outlive a load, so the next one starts none.
    QThreadPool *pool = QThreadPool::globalInstance();
    const size_t helpers = std::min<size_t>(_entries.size(), size_t(qMax(1, pool->maxThreadCount())));
    _running = int(helpers);
    for (size_t i = 0; i < helpers; ++i) {
        pool->start([this] {
            decodeRemaining();
            const std::lock_guard<std::mutex> lock(_mutex);
            if (--_running == 0)
                _finished.notify_all();
        });
    }
}

const DecodedPng *PngPrefetch::find(const QString &name)
{
    // What no helper has taken yet is decoded here rather than waited for, so
    // a busy pool cannot hold the load up.
    decodeRemaining();
    wait();
    const auto it = _index.constFind(name);
    if (it == _index.cend() || !_done[*it])
        return nullptr;
    return &_decoded[*it];
}

void PngPrefetch::decodeRemaining()
{
    for (size_t i = _next++; i < _entries.size(); i = _next++) {
        QBuffer buffer;
        buffer.setData(_entries[i].second);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "png");
        DecodedPng &png = _decoded[i];
        png.declared = reader.size();
        if (png.declared.isValid()) {
            // Pay for the pixels before they are allocated.
            const int bits = QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel();
            const qint64 cost = (qint64(png.declared.width()) * png.declared.height() * bits + 7) / 8;
            if (bits <= 0 || (_budget -= cost) < 0)
                continue;
            png.image = reader.read();
        }
        _done[i] = 1;
    }
}

void PngPrefetch::wait()
{
    std::unique_lock<std::mutex> lock(_mutex);
    _finished.wait(lock, [this] { return _running == 0; });
}
