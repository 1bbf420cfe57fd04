#pragma once

#include <QByteArray>
#include <QIcon>
#include <QIconEngine>
#include <QString>

class QPalette;

// An SVG resource whose "currentColor" strokes are drawn in the application
// palette's colour for the icon mode, each time the icon is rendered.
class ThemedIconEngine : public QIconEngine
{
public:
    explicit ThemedIconEngine(const QString &resourcePath);
    ~ThemedIconEngine() override;

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QString key() const override;
    QIconEngine *clone() const override;
    bool isNull() override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override;

    // Read on first use; a file that cannot be read is tried again next time.
    QByteArray svgData() const;
    QByteArray themedSvg(QIcon::Mode mode) const;

private:
    ThemedIconEngine(const QString &resourcePath, const QByteArray &svg);

    QString _resourcePath;
    mutable QByteArray _svg;
};

// The icon for an SVG resource; an unreadable path gives a null icon that paints nothing.
QIcon themedIcon(const QString &resourcePath);

// The colour an icon is drawn in for the mode; the state plays no part.
QColor themeColour(const QPalette &palette, QIcon::Mode mode);
