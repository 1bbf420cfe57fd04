#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QRgb>
#include <QString>
#include <QUuid>

#include <array>

// The channel values that Palette::snapColour moves colours onto: every
// multiple of 16 below 256, then 255.
inline constexpr std::array<int, 17> snapLevels = {
    0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 240, 255};

// One Next palette: 256 colour words, high byte RRRGGGBB, low byte P000000B
// (priority in bit 7, lowest blue bit in bit 0).
//
// Index arguments are entry indexes 0-255 and are not checked; callers pass
// valid ones.
class Palette final : public QObject
{
    Q_OBJECT

public:
    static constexpr int ColourCount = 256;
    // Size of a ".pal" or ".nxp" file; ".npl" files carry one more byte.
    static constexpr int FileSize = 2 * ColourCount;

    explicit Palette(QObject *parent = nullptr);

    QUuid id() const { return _id; }
    void setId(const QUuid &id) { _id = id; }
    QString name() const { return _name; }

    ushort raw(int index) const { return _entries[index]; }
    bool priority(int index) const { return _entries[index] & 0x80; }
    // Alpha 0 for the transparent entry, otherwise opaque.
    QColor colour(int index) const;
    QList<QColor> colours() const;
    // 256 opaque 0xFFRRGGBB values for QImage::setColorTable; the transparent
    // entry is opaque here too.
    QList<QRgb> colourTable() const;

    // -1 means none; values outside 0-255 simply match no entry.
    int transparencyIndex() const { return _transparencyIndex; }
    // Announces a change with transparencyIndexChanged, which the history records.
    void setTransparencyIndex(int index);

    // The undo and redo path: announces the change with colourChanged only.
    void setRaw(int index, ushort word);
    // The project reader's path: stores silently.
    void loadRaw(int index, ushort word) { _entries[index] = word; }
    void fill(const QColor &colour, bool priority);
    void setDefaultColours();
    // Copies the words only; name, id and transparency index stay.
    void copyColours(const Palette *source);

    // The colour with each channel moved onto snapLevels; always opaque.
    static QColor snapColour(const QColor &colour);
    // The entry that shows the colour exactly (alpha included), else the
    // first entry of least RGB distance.
    int nearestIndex(const QColor &colour) const;

    // Writes "<name>_palette.bin" directly inside dir; separators in the
    // name become '_', an empty name becomes "untitled".
    bool exportToDirectory(const QString &dir) const;

Q_SIGNALS:
    void colourChanged(int index, QColor colour, bool priority);
    void colourEdited(int index, ushort before, ushort after);
    void transparencyIndexChanged(int index, int previous);
    void nameChanged(QString name);

public Q_SLOTS:
    void setName(QString name);
    // The path of user edits: snaps and packs the colour, and when the word
    // changes emits colourChanged (with the snapped colour) then colourEdited.
    void setColour(int index, QColor colour, bool priority);
    // 512 bytes, or 513 when the name ends in ".npl" in any case. Written
    // through a save file, so a failed export leaves an old file intact.
    bool exportData(QString fileName) const;
    // Refuses a file of the wrong size or one that cannot be read fully,
    // leaving the words unchanged. Emits nothing. When why is given, a refusal
    // fills it for the user: the fault on the first line, what a palette file
    // holds on the second.
    bool importData(QString fileName, QString *why = nullptr);

private:
    QUuid _id;
    QString _name;
    std::array<ushort, ColourCount> _entries {};
    int _transparencyIndex = -1;
};

// Palette::nearestIndex for many opaque colours against a palette that does
// not change meanwhile, as a picture import needs. It gives the same answers
// but looks only at the Next colours that can lie nearer than the best found
// so far, instead of at all 256 entries.
class PaletteMatcher
{
public:
    explicit PaletteMatcher(const Palette &palette);

    int nearestIndex(QRgb colour) const;

private:
    // By Next colour (3 bits red, green, blue): the first entry showing it,
    // and the first such entry other than the transparent one; -1 for none.
    std::array<qint16, 512> _first;
    std::array<qint16, 512> _firstOpaque;
};
