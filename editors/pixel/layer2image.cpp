/*
 * Implements the indexed drawing surface: each drawing call clips to the image and goes through
 * touch or touchTile before writing bytes, and those record which 32-pixel tiles it changed. While
 * keeping, the first touch of a tile copies its old bytes, so that takeKept can compare them with
 * the new pixels and hand back before-and-after parts. Each touch also marks the tile stale
 * against the spare picture. makeWritable swaps in the spare when the picture is shared, so a
 * write copies only stale tiles rather than the whole picture. Whole-image operations use
 * touchAll, which snapshots every pixel once and marks the spare wholly stale.
 */
#include "layer2image.h"

#include "linepoints.h"

#include "model/palette.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

QList<QRgb> initialColourTable()
{
    // Index 0 black and 1 white, matching the default paper 0 and ink 1; the remaining 254 entries
    // are transparent black.
    QList<QRgb> colours(256, qRgba(0, 0, 0, 0));
    colours[0] = qRgb(0, 0, 0);
    colours[1] = qRgb(255, 255, 255);
    return colours;
}

} // namespace

Layer2Image::Layer2Image(const QSize &size, QObject *parent)
    : QObject(parent)
    , _image(size, QImage::Format_Indexed8)
{
    _image.setColorTable(initialColourTable());
    _image.fill(0);
    // Sizes the tile grid; until then _tiles is empty and no tile index could be recorded.
    resetTiles();
}

int Layer2Image::pixelIndex(QPoint point) const
{
    // A point outside the image reads as index 0 rather than failing.
    if (!_image.valid(point))
        return 0;
    return _image.constScanLine(point.y())[point.x()];
}

void Layer2Image::setImage(const QImage &image)
{
    // Every operation writes one byte per pixel, so anything else is made indexed first.
    _image = image.format() == QImage::Format_Indexed8 || image.isNull()
                 ? image
                 : image.convertToFormat(QImage::Format_Indexed8);
    // A spare of another size cannot be updated tile by tile, so it is dropped; one of the same
    // size stays, but resetTiles marks it wholly stale.
    if (_spare.size() != _image.size())
        _spare = QImage();
    // The kept tiles and stale marks describe the previous picture, so they are dropped and
    // keeping stops.
    resetTiles();
}

void Layer2Image::setInk(int index)
{
    // Indices past the colour table are ignored, e.g. with a 16-entry table 16 and above are
    // refused.
    if (index >= 0 && index < _image.colorCount())
        _ink = index;
}

void Layer2Image::setPaper(int index)
{
    if (index >= 0 && index < _image.colorCount())
        _paper = index;
}

void Layer2Image::setPalette(QPointer<Palette> palette)
{
    if (!palette)
        return;
    // Setting even the same colours detaches the pixels from the document's
    // picture they share, and that copies them all.
    const QList<QRgb> colours = palette->colourTable();
    if (_image.colorTable() != colours) {
        makeWritable();
        _image.setColorTable(colours);
    }
}

void Layer2Image::setPixel(QPoint point, int index)
{
    plot(point.x(), point.y(), index == -1 ? _ink : index);
}

void Layer2Image::setPaperPixel(QPoint point)
{
    plot(point.x(), point.y(), _paper);
}

void Layer2Image::fillRect(const QRect &rect, int index)
{
    // QRect's intersection normalises, and an inverted rectangle must write nothing.
    if (rect.isEmpty())
        return;
    // An area partly outside is cut down: QRect(-5, 0, 10, 1) writes columns 0 to 4 of row 0.
    const QRect area = rect.intersected(_image.rect());
    if (area.isEmpty())
        return;
    // Tiles are recorded before the bytes change, since keeping copies what was there.
    touch(area);
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::memset(_image.scanLine(y) + area.left(), uchar(index), size_t(area.width()));
}

void Layer2Image::drawRect(const QRect &rect)
{
    // Four ink lines; each corner is plotted twice with the same index.
    drawLine(rect.left(), rect.top(), rect.right(), rect.top());
    drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
    drawLine(rect.left(), rect.top(), rect.left(), rect.bottom());
    drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
}

void Layer2Image::drawLine(QPoint from, QPoint to, int index)
{
    drawLine(from.x(), from.y(), to.x(), to.y(), index);
}

void Layer2Image::drawLine(int x1, int y1, int x2, int y2, int index)
{
    if (index == -1)
        index = _ink;
    // Every point goes through plot, which clips it and records its tile.
    forEachLinePoint(QPoint(x1, y1), QPoint(x2, y2), [this, index](QPoint point) { plot(point.x(), point.y(), index); });
}

void Layer2Image::drawEllipse(const QRect &rect)
{
    // Integer error-term ellipse in 64-bit, so the squared diameters of a wide rectangle cannot
    // overflow. For (0,0)-(4,2): a = 4, b = 2, and both arcs start on row 1 at columns 0 and 4.
    qint64 a = qint64(rect.right()) - rect.left();
    qint64 b = qint64(rect.bottom()) - rect.top();
    // With an odd b there are two middle rows: for a top of 0 and b = 3, y0 = 2 and y1 = 1.
    const qint64 b1 = b & 1;
    qint64 dx = 4 * (1 - a) * b * b;
    qint64 dy = 4 * (b1 + 1) * a * a;
    qint64 err = dx + dy + b1 * a * a;
    qint64 x0 = rect.left();
    qint64 x1 = rect.right();
    qint64 y0 = rect.top() + (b + 1) / 2;
    qint64 y1 = y0 - b1;
    const qint64 a8 = 8 * a * a;
    const qint64 b8 = 8 * b * b;

    // Points are checked as 64-bit before the cast to int, since the rectangle may lie partly or
    // far off the image.
    const auto put = [this](qint64 x, qint64 y) {
        if (x >= 0 && y >= 0 && x < _image.width() && y < _image.height())
            plot(int(x), int(y), _ink);
    };

    // Each pass plots the four mirrored points, then steps the rows outward and/or the columns
    // inward as the error term decides.
    do {
        put(x1, y0);
        put(x0, y0);
        put(x0, y1);
        put(x1, y1);
        const qint64 e2 = 2 * err;
        if (e2 <= dy) {
            ++y0;
            --y1;
            dy += a8;
            err += dy;
        }
        if (e2 >= dx || 2 * err > dy) {
            ++x0;
            --x1;
            dx += b8;
            err += dx;
        }
    } while (x0 <= x1);

    // For a flat ellipse the columns can meet before the rows reach the top and bottom; the
    // remaining tip pixels are drawn just outside the meeting point.
    while (y0 - y1 <= b) {
        put(x0 - 1, y0);
        put(x1 + 1, y0);
        put(x0 - 1, y1);
        put(x1 + 1, y1);
        ++y0;
        --y1;
    }
}

void Layer2Image::floodFill(QPoint start, int index)
{
    if (!_image.valid(start))
        return;
    const uchar fill = uchar(index);
    const uchar old = _image.constScanLine(start.y())[start.x()];
    // Without this, filled pixels would still match the old index and be seeded again without end.
    if (old == fill)
        return;
    // Made writable up front, so that the touch calls below never swap the picture and leave the
    // row pointers pointing into the spare.
    makeWritable();

    // Spans of one row at a time from an explicit stack: a whole 640x256
    // image is filled at once and a large area cannot exhaust the call stack.
    const int width = _image.width();
    const int height = _image.height();
    std::vector<QPoint> seeds{start};
    while (!seeds.empty()) {
        const QPoint seed = seeds.back();
        seeds.pop_back();
        uchar *line = _image.scanLine(seed.y());
        // A seed may already have been filled by an earlier span.
        if (line[seed.x()] != old)
            continue;
        int left = seed.x();
        while (left > 0 && line[left - 1] == old)
            --left;
        int right = seed.x();
        while (right < width - 1 && line[right + 1] == old)
            ++right;
        touch(QRect(left, seed.y(), right - left + 1, 1));
        std::memset(_image.scanLine(seed.y()) + left, fill, size_t(right - left + 1));

        // Each run of matching pixels under the span, in the row below and above, gets one seed at
        // its left end: a row of old, old, other, old under columns 0 to 3 seeds x = 0 and x = 3.
        for (const int y : {seed.y() + 1, seed.y() - 1}) {
            if (y < 0 || y >= height)
                continue;
            const uchar *next = _image.constScanLine(y);
            bool inSpan = false;
            for (int x = left; x <= right; ++x) {
                if (next[x] != old) {
                    inSpan = false;
                } else if (!inSpan) {
                    seeds.emplace_back(x, y);
                    inSpan = true;
                }
            }
        }
    }
}

void Layer2Image::scrollLeft()
{
    const int width = _image.width();
    // A width of 0 or 1 has nothing to move.
    if (width < 2)
        return;
    touchAllWritable();
    for (int y = 0; y < _image.height(); ++y) {
        uchar *line = _image.scanLine(y);
        const uchar first = line[0];
        // memmove, because source and destination overlap.
        std::memmove(line, line + 1, size_t(width - 1));
        line[width - 1] = first;
    }
}

void Layer2Image::scrollRight()
{
    const int width = _image.width();
    if (width < 2)
        return;
    touchAllWritable();
    for (int y = 0; y < _image.height(); ++y) {
        uchar *line = _image.scanLine(y);
        const uchar last = line[width - 1];
        std::memmove(line + 1, line, size_t(width - 1));
        line[0] = last;
    }
}

void Layer2Image::scrollUp()
{
    const int height = _image.height();
    if (height < 2)
        return;
    touchAllWritable();
    const size_t width = size_t(_image.width());
    // The top row is saved aside, as the first copy overwrites it.
    const QByteArray first(reinterpret_cast<const char *>(_image.constScanLine(0)), qsizetype(width));
    for (int y = 1; y < height; ++y)
        std::memcpy(_image.scanLine(y - 1), _image.constScanLine(y), width);
    std::memcpy(_image.scanLine(height - 1), first.constData(), width);
}

void Layer2Image::scrollDown()
{
    const int height = _image.height();
    if (height < 2)
        return;
    touchAllWritable();
    const size_t width = size_t(_image.width());
    const QByteArray last(reinterpret_cast<const char *>(_image.constScanLine(height - 1)),
                          qsizetype(width));
    // Bottom up, so each row is read before it is overwritten.
    for (int y = height - 1; y > 0; --y)
        std::memcpy(_image.scanLine(y), _image.constScanLine(y - 1), width);
    std::memcpy(_image.scanLine(0), last.constData(), width);
}

void Layer2Image::rotate90()
{
    // A pixel whose turned place lies outside a non-square image is dropped.
    touchAll();
    // The copy starts as the old pixels, so the places no turned pixel reaches keep them.
    QImage turned = _image.copy();
    const int width = _image.width();
    const int height = _image.height();
    for (int y = 0; y < height; ++y) {
        const uchar *line = _image.constScanLine(y);
        // On a 4x4 image, pixel (0,0) goes to (3,0) and (0,3) goes to (0,0).
        const int toX = width - 1 - y;
        if (toX < 0 || toX >= width)
            continue;
        for (int x = 0; x < width && x < height; ++x)
            turned.scanLine(x)[toX] = line[x];
    }
    _image = turned;
}

void Layer2Image::transform(int angle, bool flip, bool mirror)
{
    // 90 gives one turn and 270 three; zero or a negative angle gives none.
    while (angle > 0) {
        rotate90();
        angle -= 90;
    }
    if (flip || mirror) {
        touchAll();
        // QImage::mirrored takes horizontal then vertical, so mirror swaps left and right and flip
        // swaps top and bottom.
        _image = _image.mirrored(mirror, flip);
    }
}

void Layer2Image::remap(int offset)
{
    // Offset 1 gives 0x00 and offset 3 gives 0x20; the mask wraps, so offset 17 gives 0x00 and
    // offset 0 gives 0xF0.
    const int bank = ((offset - 1) * 16) & 0xF0;
    touchAllWritable();
    for (int y = 0; y < _image.height(); ++y) {
        uchar *line = _image.scanLine(y);
        for (int x = 0; x < _image.width(); ++x)
            line[x] = uchar((line[x] & 0x0F) | bank);
    }
    _ink = (_ink & 0x0F) | bank;
    _paper = (_paper & 0x0F) | bank;
}

void Layer2Image::paste(const QRect &target, const QImage &source)
{
    const QImage indices = source.format() == QImage::Format_Indexed8
                               ? source
                               : source.convertToFormat(QImage::Format_Indexed8);
    // Clipped first, so that a huge or far-off source costs only what lands.
    if (target.isEmpty())
        return;
    // The source is placed at the target's corner and both are cut to the image: a target at
    // (-5,0) with a 20x20 source lands on columns 0 to 14, read from source column 5 on.
    const QRect area = target.intersected(QRect(target.topLeft(), indices.size()))
                           .intersected(_image.rect());
    if (area.isEmpty())
        return;
    const int fromX = area.left() - target.left();
    touch(area);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar *from = indices.constScanLine(y - target.top()) + fromX;
        std::memcpy(_image.scanLine(y) + area.left(), from, size_t(area.width()));
    }
}

void Layer2Image::startKeeping()
{
    // An edit begun again keeps from here, as if what it wrote so far had
    // been there before it.
    for (const int tile : _keptTiles)
        _tiles[size_t(tile)] &= quint8(~Kept);
    // A null _keptWhole is what touchTile and touchAll test for, to know that no whole snapshot
    // exists yet.
    _keptTiles.clear();
    _keptBytes.clear();
    _keptWhole = QByteArray();
    _keeping = true;
}

KeptPixels Layer2Image::takeKept()
{
    KeptPixels kept(_image.size());
    // Not keeping gives an empty result of the picture's size.
    if (!std::exchange(_keeping, false))
        return kept;
    const uchar *now = _image.constBits();
    const qsizetype stride = _image.bytesPerLine();
    // A whole snapshot means this edit wrote every pixel; the changed area is found by comparing
    // it with the picture now.
    if (!_keptWhole.isNull()) {
        const uchar *was = reinterpret_cast<const uchar *>(_keptWhole.constData());
        const QRect changed = KeptPixels::changedRect(_image.rect(), was, width(), now, stride);
        if (KeptPixels::keepsWhole(qint64(changed.width()) * changed.height(), _image.size())) {
            kept.addWhole(_keptWhole);
        } else if (!changed.isEmpty()) {
            kept.reserve(1, qsizetype(changed.width()) * changed.height());
            // The snapshot's rows are width bytes apart, while the image's are bytesPerLine apart,
            // which Qt pads to a multiple of four bytes.
            kept.add(changed, was + qsizetype(changed.top()) * width() + changed.left(), width(),
                     now + changed.top() * stride + changed.left(), stride);
        }
        _keptWhole = QByteArray();
    } else {
        // Two passes: the first measures each tile's changed part so that reserve gets exact
        // counts, the second adds them.
        std::vector<QRect> changed(_keptTiles.size());
        qsizetype bytes = 0;
        int parts = 0;
        for (size_t k = 0; k < _keptTiles.size(); ++k) {
            const QRect tile = tileRect(_keptTiles[k]);
            // Each kept tile's rows are TileSide bytes apart, even for a clipped tile at the edge.
            changed[k] = KeptPixels::changedRect(tile, _keptBytes.data() + k * TileSide * TileSide, TileSide,
                                                 now + tile.top() * stride + tile.left(), stride);
            if (!changed[k].isEmpty()) {
                bytes += qsizetype(changed[k].width()) * changed[k].height();
                ++parts;
            }
        }
        kept.reserve(parts, bytes);
        for (size_t k = 0; k < _keptTiles.size(); ++k) {
            const QRect &rect = changed[k];
            if (rect.isEmpty())
                continue;
            const QRect tile = tileRect(_keptTiles[k]);
            // Offset of the changed part's top-left corner within the kept tile.
            const uchar *was = _keptBytes.data() + k * TileSide * TileSide + (rect.top() - tile.top()) * TileSide
                               + (rect.left() - tile.left());
            kept.add(rect, was, TileSide, now + rect.top() * stride + rect.left(), stride);
        }
    }
    // Flags cleared, so the next edit copies each tile afresh.
    for (const int tile : _keptTiles)
        _tiles[size_t(tile)] &= quint8(~Kept);
    _keptTiles.clear();
    // A large edit's kept tiles are not held on to for the next.
    if (_keptBytes.capacity() > size_t(1) << 20)
        std::vector<uchar>().swap(_keptBytes);
    else
        _keptBytes.clear();
    // After an edit of every pixel the spare is brought up to date now, as
    // part of that edit, rather than by the next stroke's first write.
    if (_spareAllStale && isSpareUsable()) {
        syncSpare();
        _spareAllStale = false;
    }
    return kept;
}

bool Layer2Image::write(KeptPixels &kept, bool applied)
{
    // Refused when the picture has changed size since the step was taken, or is not indexed.
    if (kept.pictureSize() != _image.size() || _image.format() != QImage::Format_Indexed8)
        return false;
    // Touched like any edit, so an enclosing keep records it and the spare learns of it.
    for (const QRect &rect : kept.rects())
        touch(rect);
    return kept.write(_image, applied);
}

void Layer2Image::prepareSpare()
{
    if (_image.isNull())
        return;
    // True when a spare exists and has no stale tiles, so it already matches the picture.
    const bool inStep = !_spare.isNull() && !_spareAllStale && _staleTiles.empty();
    if (isSpareUsable()) {
        syncSpare();
    } else if (!inStep) {
        // The old spare is released before the copy, so that its memory is not held alongside the
        // new one.
        _spare = QImage();
        _spare = _image.copy();
    }
    // Either branch leaves the spare matching the picture, so no tile is stale.
    for (const int tile : _staleTiles)
        _tiles[size_t(tile)] &= quint8(~Stale);
    _staleTiles.clear();
    _spareAllStale = false;
}

void Layer2Image::touch(const QRect &area)
{
    const QRect clipped = area.intersected(_image.rect());
    if (clipped.isEmpty())
        return;
    makeWritable();
    // Tiles are numbered row by row: on a 256-wide image (8 across), pixel (40,70) lies in tile 1
    // + 2 * 8 = 17.
    for (int row = clipped.top() / TileSide; row <= clipped.bottom() / TileSide; ++row)
        for (int column = clipped.left() / TileSide; column <= clipped.right() / TileSide; ++column)
            touchTile(column + row * _tilesAcross);
}

void Layer2Image::touchTile(int tile)
{
    // plot calls this directly, so writability is ensured here as well as in touch.
    if (!_image.isDetached())
        makeWritable();
    quint8 &flags = _tiles[size_t(tile)];
    // Only a tile's first touch in an edit copies it, and none once a whole snapshot exists.
    if (_keeping && _keptWhole.isNull() && !(flags & Kept)) {
        flags |= Kept;
        const QRect rect = tileRect(tile);
        const size_t start = _keptBytes.size();
        // Every entry takes TileSide * TileSide bytes, so entry k always starts at k * TileSide *
        // TileSide.
        _keptBytes.resize(start + TileSide * TileSide);
        for (int row = 0; row < rect.height(); ++row)
            std::memcpy(_keptBytes.data() + start + size_t(row) * TileSide,
                        _image.constScanLine(rect.top() + row) + rect.left(), size_t(rect.width()));
        _keptTiles.push_back(tile);
    }
    // Stale marks are recorded only while a spare exists and is not already wholly stale.
    if (!_spare.isNull() && !_spareAllStale && !(flags & Stale)) {
        flags |= Stale;
        _staleTiles.push_back(tile);
    }
}

void Layer2Image::touchAll()
{
    if (_image.isNull())
        return;
    // The first whole write in an edit snapshots every pixel, and the tiles kept so far are folded
    // into it.
    if (_keeping && _keptWhole.isNull()) {
        const int width = _image.width();
        _keptWhole = QByteArray(qsizetype(width) * _image.height(), Qt::Uninitialized);
        char *was = _keptWhole.data();
        for (int y = 0; y < _image.height(); ++y)
            std::memcpy(was + qsizetype(y) * width, _image.constScanLine(y), size_t(width));
        // Tiles kept before hold what was there before this edit wrote them.
        for (size_t k = 0; k < _keptTiles.size(); ++k) {
            const QRect rect = tileRect(_keptTiles[k]);
            for (int row = 0; row < rect.height(); ++row)
                std::memcpy(was + qsizetype(rect.top() + row) * width + rect.left(),
                            _keptBytes.data() + k * TileSide * TileSide + size_t(row) * TileSide,
                            size_t(rect.width()));
            _tiles[size_t(_keptTiles[k])] &= quint8(~Kept);
        }
        _keptTiles.clear();
        _keptBytes.clear();
    }
    for (const int tile : _staleTiles)
        _tiles[size_t(tile)] &= quint8(~Stale);
    _staleTiles.clear();
    // Every tile may now differ, so the list gives way to the single flag.
    _spareAllStale = true;
}

void Layer2Image::touchAllWritable()
{
    // Writable first: the spare that makes it so must then count as stale.
    makeWritable();
    touchAll();
}

void Layer2Image::makeWritable()
{
    // A detached picture has no other holder, so it is written in place.
    if (_image.isNull() || _image.isDetached())
        return;
    if (isSpareUsable()) {
        syncSpare();
        // The shared picture becomes the spare; it is usable only once the document lets go of it.
        std::swap(_image, _spare);
    } else {
        // Nothing of our own to write into yet: this copy is the last whole
        // one, and the picture it leaves becomes the spare once the document
        // lets go of it.
        _spare = _image;
        _image = _image.copy();
    }
    // In both branches the spare now holds exactly the current pixels.
    for (const int tile : _staleTiles)
        _tiles[size_t(tile)] &= quint8(~Stale);
    _staleTiles.clear();
    _spareAllStale = false;
}

bool Layer2Image::isSpareUsable() const
{
    // Detached, so writing its bits cannot copy it; same size and format, so tile offsets line up.
    return !_spare.isNull() && _spare.isDetached() && _spare.size() == _image.size()
           && _spare.format() == _image.format();
}

void Layer2Image::syncSpare()
{
    // Tile by tile costs more than one copy of it all once most are stale.
    if (_spareAllStale || _staleTiles.size() * 2 > _tiles.size()) {
        // For example with 40 tiles, 21 stale tiles copy the whole picture.
        std::memcpy(_spare.bits(), _image.constBits(), size_t(_image.sizeInBytes()));
    } else {
        uchar *bits = _spare.bits();
        const uchar *from = _image.constBits();
        const qsizetype stride = _image.bytesPerLine();
        for (const int tile : _staleTiles) {
            const QRect rect = tileRect(tile);
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                std::memcpy(bits + y * stride + rect.left(), from + y * stride + rect.left(), size_t(rect.width()));
        }
    }
    // setPalette changes only the picture's colours, so the table is carried over too.
    if (_spare.colorTable() != _image.colorTable())
        _spare.setColorTable(_image.colorTable());
}

void Layer2Image::resetTiles()
{
    _keeping = false;
    _keptWhole = QByteArray();
    _keptTiles.clear();
    _keptBytes.clear();
    _staleTiles.clear();
    _spareAllStale = true;
    // Rounded up: a width of 100 gives 4 tiles across, the last 4 pixels wide.
    _tilesAcross = (_image.width() + TileSide - 1) / TileSide;
    const int down = (_image.height() + TileSide - 1) / TileSide;
    _tiles.assign(size_t(_tilesAcross) * size_t(down), 0);
}

QRect Layer2Image::tileRect(int tile) const
{
    // Edge tiles are cut to the image.
    return QRect((tile % _tilesAcross) * TileSide, (tile / _tilesAcross) * TileSide, TileSide, TileSide)
        .intersected(_image.rect());
}
