#pragma once

#include <QBitArray>
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRgb>
#include <QSize>
#include <QString>

#include <atomic>

// Turns an ordinary picture into Next graphics: distinct 8x8 tiles (repeats in
// any of the eight orientations found by comparing pixels) fitted into 16 banks of 16
// colours, or distinct 16x16 sprites in the picture's own colours. Only computes;
// it creates no project item.
class ImageSlicer final : public QObject
{
    Q_OBJECT

public:
    static constexpr int TileSize = 8;
    static constexpr int SpriteSize = 16;
    static constexpr int BankCount = 16;
    static constexpr int BankSize = 16;

    struct Cell
    {
        QImage image;   // Format_Indexed8
        int bank = 0;
    };

    struct Bank
    {
        QBitArray used;
        QList<QRgb> colours;
    };

    // Orientation: bit 0 flip, bit 1 mirror, bit 2 rotate.
    struct CellRef
    {
        int cell = 0;
        int orientation = 0;

        bool operator==(const CellRef &) const = default;
    };

    // Pass the picture by move when it is not needed elsewhere: the slicing
    // converts it in place rather than copying it.
    explicit ImageSlicer(QImage image);

    // Converts the picture into its own indexed colours, the costliest part of
    // a slicing, which does it when not done yet. Touches nothing but this
    // slicer and emits nothing, so another thread may run it while nothing
    // else uses the slicer.
    void prepare();
    // Ends the slicing under way, or the next one, after the current row; what
    // it found so far is kept, hasError() stays false. Any thread may call it.
    void cancel() { _cancelled.store(true, std::memory_order_relaxed); }

    // The number of distinct cells. When the picture cannot be imported (more
    // than 256 colours, or tile colours that do not fit the 16 banks) hasError()
    // tells so and errorString() says why; callers refuse the import then.
    int sliceTiles();
    // Always cuts 16x16 cells; cellSize is accepted for the callers' sake.
    int sliceSprites(int cellSize);

    QSize gridSize() const { return {_columns, _rows}; }
    int gridCellCount() const { return _columns * _rows; }
    int cellCount() const { return int(_cells.size()); }
    QList<CellRef> cellMap() const { return _cellMap; }
    QList<QRgb> colours() const { return _colours; }
    QList<QRgb> bankColours() const;
    // The picture's own colour first met among those that snap to a colour of
    // colours() or bankColours(); the colour itself for any other. A palette
    // made from the picture packs these, so that the levels a Next picture
    // was drawn in are kept, as a palette read from the picture keeps them.
    QRgb drawnColour(QRgb snapped) const;

    QImage cellImage(int cell) const;
    QImage cellTileImage(int cell) const;
    int cellBank(int cell) const;

    bool hasError() const { return !_error.isEmpty(); }
    QString errorString() const { return _error; }

    // Tests only: the hash cells are looked up by, so that a test can make
    // different cells share one. It must be the same in all eight orientations
    // of a cell. Null gives back the real hash.
    using CellHash = quint64 (*)(const uchar *pixels, int size);
    static void setCellHashForTesting(CellHash hash);

Q_SIGNALS:
    void processed(int progress);

private:
    enum class Repeats { WithOrientations, WithoutOrientations };

    void reset();
    bool convert();
    bool slice(int cellSize, Repeats repeats);
    CellRef addCell(int column, int row, int cellSize, Repeats repeats);
    void fitBanks();

    // Given up to the conversion, so that it is converted in place.
    QImage _source;
    QSize _sourceSize;
    std::atomic<bool> _cancelled = false;
    // The picture in its own indexed colours, converted once for every slicing.
    QImage _indexed;
    int _pictureColourCount = -1;
    QHash<QRgb, QRgb> _drawnColours;
    // The pixels of every distinct cell, one after another, and the cells by a
    // hash that is the same in every orientation and rarely shared otherwise.
    QByteArray _cellPixels;
    QMultiHash<quint64, int> _shapes;
    int _columns = 0;
    int _rows = 0;
    QList<Cell> _cells;
    QList<Bank> _banks;
    QList<CellRef> _cellMap;
    QList<QRgb> _colours;
    QString _error;
};
