/*
 * Draws an SVG icon in a palette colour: the bytes are read once on first use, each "currentColor"
 * in them is replaced by the colour for the icon mode, and QSvgRenderer paints the result. Pixmaps
 * go through QPixmapCache under the path, device size and colour, so a palette change makes new
 * entries rather than reusing old ones.
 */
#include "themediconengine.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Rounded half away from zero and saturated to the int range.
int deviceLength(int length, qreal scale)
{
    // For example, 16 at scale 1.5 gives 24, and 15 at 1.25 gives 18.75, so 19; a NaN scale gives
    // 0.
    const double scaled = std::round(double(length) * scale);
    if (std::isnan(scaled))
        return 0;
    return int(std::clamp(scaled, double(INT_MIN), double(INT_MAX)));
}

} // namespace

ThemedIconEngine::ThemedIconEngine(const QString &resourcePath)
    : _resourcePath(resourcePath)
{
}

ThemedIconEngine::ThemedIconEngine(const QString &resourcePath, const QByteArray &svg)
    : _resourcePath(resourcePath)
    , _svg(svg)
{
}

ThemedIconEngine::~ThemedIconEngine() = default;

QByteArray ThemedIconEngine::svgData() const
{
    if (_svg.isEmpty()) {
        QFile file(_resourcePath);
        if (file.open(QIODevice::ReadOnly))
            _svg = file.readAll();
    }
    return _svg;
}

QByteArray ThemedIconEngine::themedSvg(QIcon::Mode mode) const
{
    QByteArray svg = svgData();
    // The replacement works on the local array, so _svg keeps currentColor for the next mode;
    // name() gives the colour as #rrggbb.
    return svg.replace("currentColor", themeColour(QGuiApplication::palette(), mode).name().toLatin1());
}

void ThemedIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State)
{
    QSvgRenderer renderer(themedSvg(mode));
    renderer.render(painter, QRectF(rect));
}

QSize ThemedIconEngine::actualSize(const QSize &size, QIcon::Mode, QIcon::State)
{
    // The SVG scales to any size, so the size asked for is given back.
    return size;
}

QPixmap ThemedIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

QString ThemedIconEngine::key() const
{
    return "ThemedIconEngine";
}

QIconEngine *ThemedIconEngine::clone() const
{
    // Passes the bytes already read, so the clone need not read the file again.
    return new ThemedIconEngine(_resourcePath, _svg);
}

bool ThemedIconEngine::isNull()
{
    // Reading here too means an icon counts as null only after a read has failed.
    return svgData().isEmpty();
}

QPixmap ThemedIconEngine::scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                                       qreal scale)
{
    const int width = deviceLength(size.width(), scale);
    const int height = deviceLength(size.height(), scale);
    const QColor colour = themeColour(QGuiApplication::palette(), mode);
    const QString cacheKey = QString("themed:%1:%2x%3:%4")
                                 .arg(_resourcePath)
                                 .arg(width)
                                 .arg(height)
                                 .arg(colour.rgba());

    QPixmap pixmap;
    if (QPixmapCache::find(cacheKey, &pixmap)) {
        // The key leaves the scale out, so the entry may come from another scale
        // with the same device size; hand it out with the ratio asked for.
        if (pixmap.devicePixelRatio() != scale)
            pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }

    if (width <= 0 || height <= 0)
        return QPixmap();
    pixmap = QPixmap(width, height);
    if (pixmap.isNull())
        return pixmap;   // too large to allocate
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // Painting works in device pixels; the ratio is set only afterwards, so the painter is not
    // scaled down.
    paint(&painter, QRect(0, 0, width, height), mode, state);
    painter.end();
    pixmap.setDevicePixelRatio(scale);
    QPixmapCache::insert(cacheKey, pixmap);
    return pixmap;
}

QIcon themedIcon(const QString &resourcePath)
{
    return QIcon(new ThemedIconEngine(resourcePath));
}

QColor themeColour(const QPalette &palette, QIcon::Mode mode)
{
    // Normal and Active share the active ButtonText colour; Disabled takes ButtonText from the
    // disabled group, and Selected takes the active HighlightedText.
    switch (mode) {
    case QIcon::Disabled:
        return palette.color(QPalette::Disabled, QPalette::ButtonText);
    case QIcon::Selected:
        return palette.color(QPalette::Active, QPalette::HighlightedText);
    case QIcon::Normal:
    case QIcon::Active:
        break;
    }
    return palette.color(QPalette::Active, QPalette::ButtonText);
}
