#include "mapimporter.h"

#include "model/imageslicer.h"
#include "model/map.h"
#include "model/palette.h"
#include "model/picturefile.h"
#include "model/project.h"
#include "model/tile.h"
#include "model/tilemap.h"
#include "model/tileset.h"
#include "storage/projectdescription.h"
#include "widgets/backgroundwork.h"
#include "widgets/resizemapdialog.h"

#include <QDir>

#include <atomic>
#include <memory>
#include <optional>
#include <utility>

namespace {

const QStringList nextSuffixes = {QStringLiteral("nxm"), QStringLiteral("nxt"), QStringLiteral("nxp"),
                                  QStringLiteral("nxb")};

// The message, and on the next line why, when the reader said.
QString withReason(const QString &message, const QString &why)
{
    return why.isEmpty() ? message : message + QLatin1Char('\n') + why;
}

} // namespace

MapImporter::MapImporter(Project *project, QWidget *window)
    : _project(project)
    , _window(window)
{
}

bool MapImporter::fail(const QString &text)
{
    _error = text;
    return false;
}

bool MapImporter::hasRoomFor(QSize grid)
{
    // A palette, a tile set and a map.
    const QString problem =
        projectOverLimits(_project, {.palettes = 1, .tiles = TileCount,
                                     .mapCells = qint64(qMax(grid.width(), 0)) * qMax(grid.height(), 0), .items = 3});
    return problem.isEmpty() || fail(problem);
}

QPointer<TileSet> MapImporter::addTileSet(const QString &name, const Palette &colours)
{
    const QPointer<Palette> palette = _project->createPalette(BlankPalette, name);
    if (!palette) {
        fail(QStringLiteral("Could not import the palette data"));
        return nullptr;
    }
    palette->copyColours(&colours);
    const QPointer<TileSet> tiles = _project->createTileSet(name, palette->id(), TileCount, false);
    if (!tiles)
        fail(QStringLiteral("Could not import the tile data"));
    return tiles;
}

bool MapImporter::importMap(const QString &filePath)
{
    _error.clear();
    if (!_project || filePath.isEmpty())
        return false;
    const QFileInfo file(filePath);
    if (nextSuffixes.contains(file.suffix().toLower()))
        return importMapFiles(file);
    return importMapImage(file);
}

bool MapImporter::importMapFiles(const QFileInfo &file)
{
    _error.clear();
    if (!_project)
        return false;
    // The suffixes are always looked for in lower case, whatever the picked file's.
    const QString base = file.path() + QLatin1Char('/') + file.completeBaseName();
    const QString paletteFile = base + QStringLiteral(".nxp");
    const QString tileFile = base + QStringLiteral(".nxt");
    const QString mapFile = base + QStringLiteral(".nxm");
    const QString blockFile = base + QStringLiteral(".nxb");
    // Each missing file is named, so the user sees which one to bring next to
    // the others. Anything else at a name (a folder, a pipe, a loop of links)
    // is left to its reader, which says what it is.
    QStringList missing;
    for (const QString &path : {paletteFile, tileFile, mapFile, blockFile}) {
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink())
            missing << info.fileName();
    }
    if (!missing.isEmpty())
        return fail(QStringLiteral("Some of the required files are missing\n") + missing.join(QLatin1Char('\n')));

    // All four files are read into loose documents first, so that a file that
    // is refused leaves no half-made items in the project.
    Palette palette;
    QString why;
    if (!palette.importData(paletteFile, &why))
        return fail(QStringLiteral("Could not import the palette data\n") + why);
    TileSet tiles(TileCount);
    tiles.setPalette(&palette);
    if (!tiles.importNxt(tileFile, &why))
        return fail(withReason(QStringLiteral("Could not import the tile data"), why));
    Map map(QString{});
    TileMap tileLayer(1, 1);
    TileMap objectLayer(1, 1);
    map.setLayers(&tileLayer, &objectLayer);
    map.setTileSet(&tiles);
    if (!map.importNxm(mapFile, blockFile, &why))
        return fail(withReason(QStringLiteral("Could not import the map data"), why));

    if (!hasRoomFor(tileLayer.size()))
        return false;
    const QString name = file.completeBaseName();
    const QPointer<TileSet> newTiles = addTileSet(name, palette);
    if (!newTiles)
        return false;
    newTiles->copyTiles(&tiles);
    const QPointer<Map> newMap = _project->createMap(name, newTiles->id(), tileLayer.size());
    if (!newMap || !newMap->tileLayer())
        return fail(QStringLiteral("Could not import the map data"));
    newMap->tileLayer()->setTiles(tileLayer.tiles());
    return true;
}

bool MapImporter::importMapImage(const QFileInfo &file)
{
    _error.clear();
    if (!_project)
        return false;
    // On screen from the confirmation: decoding a large picture takes seconds.
    // Nothing is added to the project until the slicing has ended, so a Cancel
    // up to then leaves it as it was.
    LongStep step(_window, QStringLiteral("Processing image"), QStringLiteral("Cancel"));
    const auto picture = std::make_shared<PictureFile>(file.filePath());
    // A picture whose map could not be held is refused before it is decoded.
    const QSize stated = picture->statedSize();
    const QSize statedGrid(stated.width() / ImageSlicer::TileSize, stated.height() / ImageSlicer::TileSize);
    if (stated.isValid() && qint64(statedGrid.width()) * statedGrid.height() > ResizeMapDialog::MaxCells)
        return fail(ResizeMapDialog::tooManyCells(statedGrid));

    std::optional<DecodedPicture> decoded = decodeInBackground(picture, step);
    if (!decoded)
        return false;
    if (decoded->picture.isNull())
        return fail(QStringLiteral("Could not read the image file\n") + decoded->failure);

    // Handed over whole, so that its colours are converted in place. Shared
    // with the work, which ends alone after a Cancel.
    const auto slicer = std::make_shared<ImageSlicer>(std::move(decoded->picture));
    const QSize grid = slicer->gridSize();
    if (grid.isEmpty())
        return fail(QStringLiteral("The image is smaller than one 8x8 tile"));
    if (qint64(grid.width()) * grid.height() > ResizeMapDialog::MaxCells)
        return fail(ResizeMapDialog::tooManyCells(grid));
    if (!_project || !hasRoomFor(grid))
        return false;
    const auto stop = [slicer] { slicer->cancel(); };
    if (step.run([slicer] { slicer->prepare(); }, stop) != BackgroundResult::Finished)
        return false;

    // The slicer reports every cell, from the worker.
    const auto done = std::make_shared<std::atomic<int>>(0);
    QObject::connect(slicer.get(), &ImageSlicer::processed, slicer.get(),
                     [done](int cells) { done->store(cells + 1, std::memory_order_relaxed); }, Qt::DirectConnection);
    step.followCount(done, slicer->gridCellCount());
    const auto count = std::make_shared<int>(0);
    const BackgroundResult sliced = step.run([slicer, count] { *count = slicer->sliceTiles(); }, stop);
    if (sliced != BackgroundResult::Finished)
        return false;
    if (*count > TileCount)
        return fail(QStringLiteral("Cannot import the image as it would need more than 512 tiles\n%1 required")
                        .arg(*count));
    // Colours that do not fit the 16 banks would leave tiles drawn in the wrong colours.
    if (slicer->hasError())
        return fail(slicer->errorString());
    if (!_project)
        return false;
    return addSlicedMap(*slicer, *count, file.baseName());
}

bool MapImporter::addSlicedMap(const ImageSlicer &slicer, int count, const QString &name)
{
    const QSize grid = slicer.gridSize();
    // Snapped on a loose palette, so that filling the new one is not an edit to undo.
    Palette colours;
    const QList<QRgb> bankColours = slicer.bankColours();
    for (int i = 0; i < Palette::ColourCount; ++i)
        colours.setColour(i, QColor::fromRgb(slicer.drawnColour(bankColours.value(i))), false);

    const QPointer<TileSet> tiles = addTileSet(name, colours);
    if (!tiles)
        return false;
    for (int i = 0; i < count; ++i) {
        Tile *tile = tiles->tile(i);
        tile->setOffset(slicer.cellBank(i));
        // In the palette's colours, as every view of the tiles draws them.
        QImage image = slicer.cellTileImage(i);
        image.setColorTable(colours.colourTable());
        tile->setImage(image);
    }

    const QPointer<Map> map = _project->createMap(name, tiles->id(), grid);
    if (!map || !map->tileLayer())
        return fail(QStringLiteral("Could not import the map data"));
    const QList<ImageSlicer::CellRef> cells = slicer.cellMap();
    TileMap::Rows rows(grid.height(), TileMap::Row(grid.width()));
    for (int row = 0; row < grid.height(); ++row) {
        for (int column = 0; column < grid.width(); ++column) {
            const ImageSlicer::CellRef ref = cells.value(qsizetype(row) * grid.width() + column);
            TileMap::TileData &data = rows[row][column];
            data.index = ref.cell;
            data.flip = ref.orientation & 1;
            data.mirror = ref.orientation & 2;
            data.rotate = ref.orientation & 4;
            data.paletteOffset = slicer.cellBank(ref.cell);
            data.set = true;
        }
    }
    map->tileLayer()->setTiles(rows);
    return true;
}
