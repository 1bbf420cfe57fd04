#pragma once

#include "lumivex.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QUuid>

class Palette;

// A full-screen Layer 2 (or LoRes) picture: one palette index per pixel,
// shown through one of the project's palettes.
class Image final : public QObject
{
    Q_OBJECT

public:
    explicit Image(Lumivex::ImageMode mode, QObject *parent = nullptr);

    // The modes this class can hold; readers refuse anything else before constructing.
    static bool isValidMode(int mode);
    // The pixel size of a mode; an invalid size for a mode outside 0-3.
    static QSize modeSize(int mode);

    QUuid id() const { return _id; }
    void setId(const QUuid &id) { _id = id; }
    QString name() const { return _name; }
    void setName(const QString &name) { _name = name; }

    Lumivex::ImageMode mode() const { return _mode; }
    QImage image() const { return _image; }

    QPointer<Palette> palette() const { return _palette; }
    QUuid paletteId() const;
    void setPalette(QPointer<Palette> palette);

    // Replaces the pixels; only an indexed picture is accepted, since everything
    // downstream reads its bytes as palette indexes. Returns false and keeps the
    // old pixels otherwise.
    bool setImage(const QImage &image);

private:
    void takePaletteColours();

    QString _name;
    QUuid _id;
    QPointer<Palette> _palette;
    QImage _image;
    Lumivex::ImageMode _mode;
};
