/*
 * Holds one full-screen picture as 8-bit palette indexes, with its own id, name, mode and a
 * guarded pointer to a palette. Whenever the palette or the pixels are replaced, the palette's
 * colour table is copied into the picture, so the pixels are always shown through the current
 * palette.
 */
#include "image.h"

#include "palette.h"

Image::Image(Lumivex::ImageMode mode, QObject *parent)
    : QObject(parent)
    , _id(QUuid::createUuid())
    , _mode(mode)
{
    const QSize size = modeSize(mode);
    if (size.isValid()) {
        // A mode outside the four known leaves _image null. Otherwise every pixel starts at index
        // 0 with an empty colour table until a palette is set.
        _image = QImage(size, QImage::Format_Indexed8);
        _image.setColorTable({});
        _image.fill(0);
    }
}

bool Image::isValidMode(int mode)
{
    return mode >= Lumivex::Layer2_256x192 && mode <= Lumivex::LoRes_128x96;
}

QSize Image::modeSize(int mode)
{
    switch (mode) {
    case Lumivex::Layer2_256x192:
        return {256, 192};
    case Lumivex::Layer2_320x256:
        return {320, 256};
    case Lumivex::Layer2_640x256:
        return {640, 256};
    case Lumivex::LoRes_128x96:
        return {128, 96};
    }
    return {};
}

QUuid Image::paletteId() const
{
    // A palette never set, or one deleted since, gives a null id.
    return _palette ? _palette->id() : QUuid();
}

void Image::setPalette(QPointer<Palette> palette)
{
    _palette = palette;
    takePaletteColours();
}

bool Image::setImage(const QImage &image)
{
    if (image.format() != QImage::Format_Indexed8)
        return false;
    _image = image;
    takePaletteColours();
    return true;
}

void Image::takePaletteColours()
{
    // The editor shows these very pixels: setting even the same colours would
    // detach them from its picture and copy them all.
    if (!_palette)
        return;
    const QList<QRgb> colours = _palette->colourTable();
    if (_image.colorTable() != colours)
        _image.setColorTable(colours);
}
