/*
 * Tests ProjectController as the File menu drives it, with a real ProjectStore writing into a
 * temporary directory. A fixture swaps the unsaved-changes question and the save dialog for
 * lambdas that record each call and return scripted answers. The tests cover when the question is
 * asked and how Save, Discard and Cancel decide whether close or open goes on. They check how
 * dirtiness follows an undo history given through setCleanHooks, and when the store takes a
 * content digest, counted through setDigestHook. They also check the order of save and open
 * signals, the recent-files list and .bak backups, and that a failed open or save keeps the
 * current project and path; on Linux, inotify counts how often a file is opened.
 */
#include "app/filemenu.h"
#include "app/projectcontroller.h"

#include "model/image.h"
#include "model/map.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spritebank.h"
#include "model/tile.h"
#include "model/tilemap.h"
#include "model/tileset.h"
#include "tests/testmain.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoCommand>
#include <QUndoStack>

#include <functional>
#include <memory>

#if defined(Q_OS_LINUX)
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace tst_projectcontroller {

namespace {

// A controller on the real store with scripted answers in place of the
// question box and the save dialog.
struct ProjectControllerFixture
{
    // Members are built in declaration order, so the temporary directory and the menu exist before
    // the controller that is given the menu's address, and the controller is destroyed before
    // them.
    ProjectControllerFixture()
        : controller(nullptr, &menu)
    {
        // Stands in for the question box: records the project name it is asked about and returns
        // the scripted answer, Cancel unless a test changes it.
        controller.setUnsavedChangesPrompt([this](const QString &name) {
            asked << name;
            return answer;
        });
        // Stands in for the save dialog: counts its calls and returns chosenPath, where an empty
        // path plays the part of a cancelled dialog.
        controller.setSaveFileChooser([this] {
            ++chooserCalls;
            return chosenPath;
        });
    }

    // All files go inside the temporary directory, which is removed with its contents when the
    // fixture is destroyed.
    QString path(const QString &name) const { return dir.filePath(name); }

    // A saved project "Castle" on disk, open and clean.
    void savedProject(const QString &file = QStringLiteral("castle.lumivex"))
    {
        // The first save of a new project has no path yet, so it goes through the chooser to
        // chosenPath.
        controller.createProject(QStringLiteral("Castle"));
        chosenPath = path(file);
        controller.save();
        QVERIFY(QFile::exists(chosenPath));
        QVERIFY(!controller.isDirty());
        // Clearing chosenPath and the count afterwards makes a later chooser call answer as
        // cancelled and lets tests count only their own calls.
        chosenPath.clear();
        chooserCalls = 0;
    }

    QTemporaryDir dir;
    FileMenu menu;
    ProjectController controller;
    QStringList asked;
    int answer = ProjectController::Cancel;
    QString chosenPath;
    int chooserCalls = 0;
};

// A step that writes a change and, on undo, writes the state before it.
class ChangeStep final : public QUndoCommand
{
public:
    explicit ChangeStep(std::function<void(bool changed)> write)
        : _write(std::move(write))
    {
    }
    // QUndoStack::push calls redo, so pushing the step applies the change at once; undo writes the
    // state from before.
    void redo() override { _write(true); }
    void undo() override { _write(false); }

private:
    std::function<void(bool changed)> _write;
};

// The large parts of a project, which the content key names rather than
// reads: a map's cells, a sprite bank, an image and the scratch picture.
struct LargeParts
{
    // Takes the project's first palette, so the project must already have one when this is called.
    static LargeParts addTo(Project *project)
    {
        const QPointer<Palette> palette = project->palettes().value(0);
        const QPointer<TileSet> tiles = project->createTileSet(QStringLiteral("Tiles"), palette->id(), 8);
        LargeParts parts;
        // More cells than a fill or a paste patches one by one; two of them
        // show blank tiles, which share one picture.
        parts.map = project->createMap(QStringLiteral("Cave"), tiles->id(), QSize(70, 70));
        // Cells (0, 0) and (1, 0) show tiles 4 and 5, the pair the moved tile part swaps.
        parts.map->tileLayer()->setTile(QPoint(0, 0), TileMap::TileData{4, false, false, false, 0, true});
        parts.map->tileLayer()->setTile(QPoint(1, 0), TileMap::TileData{5, false, false, false, 0, true});
        // Drawn with by nothing: only the description holds its colours.
        parts.spare = project->createPalette(BlankPalette, QStringLiteral("Spare"));
        parts.bank = project->createSpriteBank(Lumivex::EightBit, QStringLiteral("Heroes"), palette->id());
        // The bank gets one sprite, which the map places at (24, 40) unflipped.
        parts.bank->addSprite();
        parts.map->addSprite(parts.placedSprite(false));
        parts.image = project->createImage(Lumivex::Layer2_256x192, QStringLiteral("Title"), palette->id());
        // The scratch picture starts as 32 by 32 pixels of index 0, the value the scratch part
        // writes back.
        project->setScratchImage(picture(QSize(32, 32), 0));
        // kept takes a copy of the first palette's colours as made; the palette colour part
        // restores entry 200 from it.
        parts.kept->copyColours(palette);
        return parts;
    }
    // Finds the parts again in a project read from disk: the first map, bank and image, and the
    // palette named Spare; kept is left as a new palette, not a copy.
    static LargeParts of(Project *project)
    {
        LargeParts parts;
        parts.map = project->maps().value(0);
        parts.bank = project->spriteBanks().value(0);
        parts.image = project->images().value(0);
        for (const QPointer<Palette> &palette : project->palettes()) {
            if (palette->name() == QLatin1String("Spare"))
                parts.spare = palette;
        }
        return parts;
    }
    // The flip flag carries changed, so the changed placed sprite differs from the made one only
    // there.
    Map::PlacedSprite placedSprite(bool changed) const
    {
        Map::PlacedSprite sprite;
        sprite.bank = bank->id();
        sprite.sprite = 0;
        sprite.position = QPoint(24, 40);
        sprite.flip = changed;
        return sprite;
    }
    // Builds an 8-bit indexed picture with 256 black colour entries and every pixel set to index,
    // so two such pictures differ only in their pixel indices.
    static QImage picture(QSize size, int index)
    {
        QImage indexed(size, QImage::Format_Indexed8);
        indexed.setColorTable(QList<QRgb>(256, qRgb(0, 0, 0)));
        indexed.fill(uint(index));
        return indexed;
    }
    // Writes one part changed, or back as it was made.
    void write(Project *project, const QString &part, bool changed) const
    {
        // Each part writes one changed value or the value it had when made, so writing true then
        // false leaves the project as it was saved.
        if (part == QLatin1String("cell")) {
            TileMap::TileData cell;
            cell.index = changed ? 5 : 0;
            cell.set = changed;
            // Cell (3, 4) is blank as made; changed, it shows tile 5 and is marked set.
            map->tileLayer()->setTile(QPoint(3, 4), cell);
        } else if (part == QLatin1String("sprite")) {
            bank->setImage(0, picture(QSize(16, 16), changed ? 7 : 0));
        } else if (part == QLatin1String("last sprite")) {
            // Changed, the last sprite is deleted; put back, one sprite is added again.
            if (changed)
                bank->deleteSprite(bank->count() - 1);
            else
                bank->addSprite();
        } else if (part == QLatin1String("image")) {
            // The image is filled at its mode's full size, with index 9 when changed and 0 as
            // made.
            image->setImage(picture(Image::modeSize(Lumivex::Layer2_256x192), changed ? 9 : 0));
        } else if (part == QLatin1String("scratch")) {
            project->setScratchImage(picture(QSize(32, 32), changed ? 3 : 0));
        } else if (part == QLatin1String("name")) {
            project->setName(changed ? QStringLiteral("Keep") : QStringLiteral("Castle"));
        } else if (part == QLatin1String("tile pixel")) {
            // In place, through the pointer the tile hands out.
            tileSet()->tile(2)->image()->setPixel(1, 6, changed ? 4 : 0);
        } else if (part == QLatin1String("tile offset")) {
            tileSet()->setTileOffset(3, changed ? 2 : 0);
        } else if (part == QLatin1String("tile attributes")) {
            tileSet()->tile(7)->setAttributes(changed ? Tile::TA_LADDER : Tile::TA_NONE);
        } else if (part == QLatin1String("tile value")) {
            tileSet()->tile(0)->setValue(changed ? 12 : 0);
        } else if (part == QLatin1String("placed sprite")) {
            map->setSprite(0, placedSprite(changed));
        } else if (part == QLatin1String("palette colour")) {
            Palette *palette = tileSet()->palette();
            // Changed, entry 200 of the tile set's palette has one bit flipped; put back, it takes
            // the value kept holds, the entry as made.
            palette->loadRaw(200, changed ? ushort(palette->raw(200) ^ 0x100) : kept->raw(200));
        } else if (part == QLatin1String("spare palette colour")) {
            // The spare palette is used by nothing, so a change to its entry 9 shows only in its
            // stored colours.
            spare->setRaw(9, changed ? ushort(0x1234) : ushort(0));
        } else if (part == QLatin1String("filled cells")) {
            // The rectangle covers rows 10 to 69 across all 70 columns, 4200 cells.
            map->tileLayer()->fill(QRect(0, 10, 70, 60), changed ? 6 : 0, false, false, false, changed);
        } else if (part == QLatin1String("pasted cells")) {
            // A 70 by 60 map, filled with tile 6 or left blank, is pasted over the same 4200 cells
            // through its mime data.
            TileMap copied(70, 60);
            if (changed)
                copied.fill(copied.rect(), 6, false, false, false, true);
            map->tileLayer()->paste(QPoint(0, 10), copied.mimeData(copied.rect()).get());
        } else if (part == QLatin1String("set row")) {
            // Row 20 is read, every cell in it is rewritten, and the row is set back whole as one
            // row-level change.
            TileMap::Row row = map->tileLayer()->row(20);
            for (TileMap::TileData &cell : row)
                cell = changed ? TileMap::TileData{6, false, false, false, 0, true} : TileMap::TileData{};
            map->tileLayer()->setRows({{20, row}});
        } else if (part == QLatin1String("added rows")) {
            // Two rows go on at the end; put back, rows come off the end until the map is 70 high
            // again.
            if (changed)
                map->tileLayer()->addRows(Lumivex::End, 2);
            while (!changed && map->tileLayer()->size().height() > 70)
                map->tileLayer()->removeRow(Lumivex::End);
        } else if (part == QLatin1String("resized")) {
            // Anchored top left, the shrink cuts columns 60 to 69; nothing in them is set as made,
            // so growing back to 70 wide restores the map.
            map->tileLayer()->resize(changed ? QSize(60, 70) : QSize(70, 70), Qt::AlignLeft | Qt::AlignTop);
        } else if (part == QLatin1String("moved tile")) {
            // Tile > Move of a blank tile over the other: only the cells change.
            tileSet()->moveTile(changed ? 4 : 5, changed ? 5 : 4);
        }
    }
    // The tile set the map's tile layer draws with, the Tiles set made in addTo.
    TileSet *tileSet() const { return map->tileLayer()->tileSet(); }

    QPointer<Map> map;
    QPointer<SpriteBank> bank;
    QPointer<Image> image;
    // Made for every LargeParts, but given colours only in addTo.
    std::shared_ptr<Palette> kept = std::make_shared<Palette>();
    QPointer<Palette> spare;
};

// Writes bytes that are not a project file, for the load-failure tests.
void writeGarbage(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a project");
}

// Reads a saved file through a separate store and returns its project's name, or an empty string
// when the load fails.
QString savedName(const QString &path)
{
    ProjectStore store;
    Project *project = store.create(QStringLiteral("loading..."));
    return store.load(path) ? project->name() : QString();
}

#if defined(Q_OS_LINUX)
// Counts the times anyone opens a file while it is watched.
class OpenCounter
{
public:
    // Opens a non-blocking inotify descriptor and watches path for opens and closes; watching()
    // reports false if either step failed.
    explicit OpenCounter(const QString &path)
        : _descriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (_descriptor >= 0)
            // Closes too: the kernel merges an event into an equal one still unread.
            _watch = inotify_add_watch(_descriptor, QFile::encodeName(path).constData(), IN_OPEN | IN_CLOSE);
    }
    // Closing the inotify descriptor also drops its watch.
    ~OpenCounter()
    {
        if (_descriptor >= 0)
            ::close(_descriptor);
    }
    // Not copyable, so the descriptor is closed once.
    OpenCounter(const OpenCounter &) = delete;
    OpenCounter &operator=(const OpenCounter &) = delete;

    bool watching() const { return _watch >= 0; }
    // Drains the pending events, adding the open events to a total kept between calls, and returns
    // when a read yields nothing; with IN_NONBLOCK an empty queue makes read fail at once rather
    // than wait.
    int opens()
    {
        // Aligned for inotify_event so the records in the buffer can be read through the cast.
        alignas(inotify_event) char events[4096];
        for (;;) {
            const ssize_t size = ::read(_descriptor, events, sizeof events);
            if (size <= 0)
                return _opens;
            for (const char *at = events; at < events + size;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                _opens += (event->mask & IN_OPEN) ? 1 : 0;
                // Each record is a header followed by len bytes of name, so the next record starts
                // after both.
                at += sizeof(inotify_event) + event->len;
            }
        }
    }

private:
    int _descriptor = -1;
    int _watch = -1;
    int _opens = 0;
};
#endif

} // namespace

class TestProjectController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void question_data();
    void question();
    void historyHookMakesDirty();
    void undoneChanges_data();
    void undoneChanges();
    void untouchedProjectTakesNoDigest();
    void newProjectIsClean();
    void newSaveSaveAsOpenClose();
    void saveAsCancelledKeepsPath();
    void saveWithBackup();
    void failedOpenWithoutProject();
    void openOverAProjectReadsTheFileOnce();
    void failedOpenAfterDiscardKeepsProject();
    void failedOpenAfterSaveKeepsProject();
    void goneRecentFileIsHarmless();
    void nothingOpenDoesNothing();
};

// How the unsaved-changes question decides whether the File menu's Close goes on.
void TestProjectController::question_data()
{
    // Columns: the change made, whether the project was saved before, the scripted answer, the
    // file the dialog returns, whether the question is asked, whether Close goes through, and the
    // name the file must hold afterwards, empty for no file.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("onDisk");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("nameOnDisk");

    const int save = ProjectController::Save;
    const int discard = ProjectController::Discard;
    const int cancel = ProjectController::Cancel;
    QTest::newRow("no change") << "none" << true << cancel << "" << false << true << "Castle";
    // Changing only the list of open documents does not count as unsaved, so no question is asked.
    QTest::newRow("open documents only") << "documents" << true << cancel << "" << false << true << "Castle";
    QTest::newRow("rename, cancel") << "rename" << true << cancel << "" << true << false << "Castle";
    QTest::newRow("rename, discard") << "rename" << true << discard << "" << true << true << "Castle";
    // Save writes Keep into the existing file and the close goes on.
    QTest::newRow("rename, save") << "rename" << true << save << "" << true << true << "Keep";
    // With no file yet, Save needs the dialog; its empty answer cancels, so nothing is written and
    // the project stays open.
    QTest::newRow("never saved, save dialog cancelled")
        << "rename" << false << save << "" << true << false << "";
    QTest::newRow("never saved, save to chosen file")
        << "rename" << false << save << "new.lumivex" << true << true << "Keep";
    // The folder does not exist, so the save fails with one saveError and the close is called off.
    QTest::newRow("never saved, failed save")
        << "rename" << false << save << "missing/folder/new.lumivex" << true << false << "";
}

void TestProjectController::question()
{
    QFETCH(QString, change);
    QFETCH(bool, onDisk);
    QFETCH(int, answer);
    QFETCH(QString, chosen);
    QFETCH(bool, asked);
    QFETCH(bool, closed);
    QFETCH(QString, nameOnDisk);

    ProjectControllerFixture f;
    if (onDisk)
        f.savedProject();
    else
        f.controller.createProject(QStringLiteral("Castle"));
    Project *project = f.controller.project();

    if (change == QLatin1String("rename"))
        project->setName(QStringLiteral("Keep"));
    else if (change == QLatin1String("documents"))
        project->setOpenDocuments({QUuid::createUuid().toString()});

    f.answer = answer;
    // An empty chosen value gives the chooser an empty path, the cancelled dialog.
    f.chosenPath = chosen.isEmpty() ? QString() : f.path(chosen);
    QSignalSpy saveErrors(f.controller.store(), &ProjectStore::saveError);
    QSignalSpy closedSpy(&f.controller, &ProjectController::projectClosed);

    // The menu's closeProject signal drives the controller's Close, question included.
    Q_EMIT f.menu.closeProject();

    // The prompt receives the project's current name, Keep after the rename.
    QCOMPARE(f.asked, asked ? QStringList({"Keep"}) : QStringList());
    QCOMPARE(f.controller.project() == nullptr, closed);
    QCOMPARE(closedSpy.size(), closed ? 1 : 0);
    // A close that does not go through leaves the project dirty.
    if (!closed)
        QVERIFY(f.controller.isDirty());
    if (chosen.startsWith(QLatin1String("missing")))
        QCOMPARE(saveErrors.size(), 1);

    // The file checked is the saved castle file, or the chosen one for a project never saved; with
    // no file chosen there is nothing to find.
    const QString file = onDisk ? f.path(QStringLiteral("castle.lumivex")) : f.chosenPath;
    if (nameOnDisk.isEmpty())
        QVERIFY(file.isEmpty() || !QFile::exists(file));
    else
        QCOMPARE(savedName(file), nameOnDisk);
}

void TestProjectController::historyHookMakesDirty()
{
    ProjectControllerFixture f;
    bool clean = true;
    int marked = 0;
    // setCleanHooks takes a test for a clean history and a call that marks it clean; here the test
    // is a flag and the marker counts its calls.
    f.controller.setCleanHooks([&clean] { return clean; }, [&marked] { ++marked; });
    f.savedProject();
    QCOMPARE(marked, 2); // created, then saved
    QVERIFY(!f.controller.isDirty());
    // Clearing the flag makes the controller dirty with nothing in the project changed, so the
    // history's word alone is enough.
    clean = false;
    QVERIFY(f.controller.isDirty());
    // With the scripted Cancel, maybeSave asks once and returns false.
    QVERIFY(!f.controller.maybeSave());
    QCOMPARE(f.asked.size(), 1);
}

// With every history at its saved step, a project that may have changed
// since is as the digest says; asked again, it is told without one.
void TestProjectController::undoneChanges_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("dirty");
    QTest::addColumn<int>("digests");

    // For these twelve parts one digest is taken whichever way the history came back clean; only a
    // change written outside the stack and still in place leaves the project dirty.
    for (const char *part : {"cell", "sprite", "last sprite", "image", "scratch", "tile pixel", "filled cells",
                             "pasted cells", "set row", "added rows", "resized", "moved tile"}) {
        QTest::addRow("%s: step undone", part) << part << "step undone" << false << 1;
        QTest::addRow("%s: without a step, another step undone", part)
            << part << "without a step, other step undone" << true << 1;
        QTest::addRow("%s: without a step, put back", part) << part << "without a step, put back" << false << 1;
    }
    // The description, the tiles' fields and the colours are compared whole,
    // without the digest.
    QTest::newRow("name: step undone") << "name" << "step undone" << false << 0;
    QTest::newRow("name: without a step, put back") << "name" << "without a step, put back" << false << 0;
    // These parts are told clean without a digest when undone or put back; left changed, they are
    // told dirty with one digest taken.
    for (const char *part :
         {"tile offset", "tile attributes", "tile value", "palette colour", "spare palette colour", "placed sprite"}) {
        QTest::addRow("%s: step undone", part) << part << "step undone" << false << 0;
        QTest::addRow("%s: without a step, another step undone", part)
            << part << "without a step, other step undone" << true << 1;
        QTest::addRow("%s: without a step, put back", part) << part << "without a step, put back" << false << 0;
    }
}

void TestProjectController::undoneChanges()
{
    QFETCH(QString, part);
    QFETCH(QString, how);
    QFETCH(bool, dirty);
    QFETCH(int, digests);

    ProjectControllerFixture f;
    QUndoStack stack;
    // The hooks tie the controller's clean state to the undo stack: clean when the stack is at its
    // clean index, and setClean when the controller marks the project saved.
    f.controller.setCleanHooks([&stack] { return stack.isClean(); }, [&stack] { stack.setClean(); });
    f.controller.createProject(QStringLiteral("Castle"));
    Project *project = f.controller.project();
    const LargeParts parts = LargeParts::addTo(project);
    f.chosenPath = f.path(QStringLiteral("castle.lumivex"));
    // The first save goes through the chooser to chosenPath and leaves the stack clean.
    f.controller.save();
    QVERIFY(!f.controller.isDirty());
    int taken = 0;
    // From here on the digest hook counts the content digests the store takes.
    f.controller.store()->setDigestHook([&taken] { ++taken; });

    // The change is pushed, which applies it and makes the project dirty, then undone back to the
    // clean index.
    if (how == QLatin1String("step undone")) {
        stack.push(new ChangeStep([&](bool changed) { parts.write(project, part, changed); }));
        QVERIFY(f.controller.isDirty());
        stack.undo();
    } else if (how == QLatin1String("without a step, other step undone")) {
        parts.write(project, part, true);
        stack.push(new ChangeStep([&](bool changed) { parts.write(project, QStringLiteral("name"), changed); }));
        stack.undo();
    } else {
        // The part is changed and written back with no step at all.
        parts.write(project, part, true);
        parts.write(project, part, false);
    }
    // In all three cases the stack is clean, so the history alone cannot tell whether the project
    // changed.
    QVERIFY(stack.isClean());
    taken = 0;
    // The first question is answered by comparing content, taking as many digests as the row
    // gives.
    QCOMPARE(f.controller.isDirty(), dirty);
    QCOMPARE(taken, digests);
    taken = 0;
    // Asked again, a clean project is answered without a digest, while a dirty one takes the same
    // count again: one more for a dirty large part.
    QCOMPARE(f.controller.isDirty(), dirty);
    QCOMPARE(taken, dirty ? digests : 0);
}

// After open and after save nothing has changed: no digest is taken to tell,
// and File > New asks nothing.
void TestProjectController::untouchedProjectTakesNoDigest()
{
    ProjectControllerFixture f;
    QUndoStack stack;
    f.controller.setCleanHooks([&stack] { return stack.isClean(); }, [&stack] { stack.setClean(); });
    f.controller.createProject(QStringLiteral("Castle"));
    // The saved file holds a changed cell, so the project reopened below differs from the one
    // addTo made.
    LargeParts::addTo(f.controller.project()).write(f.controller.project(), QStringLiteral("cell"), true);
    f.chosenPath = f.path(QStringLiteral("castle.lumivex"));
    f.controller.save();
    // Nothing changed since the save, so Close goes through without asking.
    f.controller.close();

    int taken = 0;
    f.controller.store()->setDigestHook([&taken] { ++taken; });
    // Opening through the menu reads the saved file; the count is reset afterwards, so only the
    // dirty check below is measured.
    Q_EMIT f.menu.openProject(f.chosenPath);
    Project *project = f.controller.project();
    QCOMPARE(project->maps().size(), 1);
    taken = 0;
    // A project just opened is clean without any digest.
    QVERIFY(!f.controller.isDirty());
    QCOMPARE(taken, 0);

    const LargeParts parts = LargeParts::of(project);
    // Pushing the step applies the image change; the save then marks the stack clean through the
    // hook.
    stack.push(new ChangeStep([&](bool changed) { parts.write(project, QStringLiteral("image"), changed); }));
    f.controller.save();
    taken = 0;
    // Right after a save the project is clean without a digest either.
    QVERIFY(!f.controller.isDirty());
    QCOMPARE(taken, 0);

    // File > New over the clean project asks nothing and replaces it.
    Q_EMIT f.menu.newProject(QStringLiteral("Fresh"));
    QVERIFY(f.asked.isEmpty());
    QCOMPARE(f.controller.project()->name(), QStringLiteral("Fresh"));
}

void TestProjectController::newProjectIsClean()
{
    ProjectControllerFixture f;
    // The menu's newProject signal creates the project and reports it through one projectOpened.
    QSignalSpy opened(&f.controller, &ProjectController::projectOpened);
    Q_EMIT f.menu.newProject(QStringLiteral("Fresh"));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(f.controller.project()->name(), QStringLiteral("Fresh"));
    // The one palette the scratch picture is drawn in.
    QCOMPARE(f.controller.project()->paletteNames(), QStringList({"Standard Next"}));
    // The scratch palette is that single palette, the first in the list.
    QCOMPARE(f.controller.project()->scratchPalette(), f.controller.project()->palettes().first());
    QVERIFY(!f.controller.isDirty());
    // A new, unchanged project closes without a question.
    Q_EMIT f.menu.closeProject();
    QVERIFY(f.asked.isEmpty());
    QVERIFY(!f.controller.project());
}

void TestProjectController::newSaveSaveAsOpenClose()
{
    ProjectControllerFixture f;
    // Records the order of the controller's signals; the closing handler also checks that the
    // project is still there while it runs.
    QStringList events;
    connect(&f.controller, &ProjectController::aboutToSave, &f.controller, [&] { events << "aboutToSave"; });
    connect(&f.controller, &ProjectController::saveFinished, &f.controller, [&] { events << "saveFinished"; });
    connect(&f.controller, &ProjectController::projectOpened, &f.controller,
            [&](Project *project) { events << "opened " + project->name(); });
    connect(&f.controller, &ProjectController::projectClosing, &f.controller, [&] {
        QVERIFY(f.controller.project());
        events << "closing";
    });
    connect(&f.controller, &ProjectController::projectClosed, &f.controller, [&] { events << "closed"; });

    Q_EMIT f.menu.newProject(QStringLiteral("Castle"));
    // Adding a palette makes the new project dirty.
    f.controller.project()->createPalette(DefaultPalette, QStringLiteral("Sea"));
    QVERIFY(f.controller.isDirty());

    f.chosenPath = f.path(QStringLiteral("first.lumivex"));
    // The first Save has no path yet, so it asks the chooser, takes first.lumivex and puts it in
    // the recent files.
    Q_EMIT f.menu.saveProject();
    QCOMPARE(f.controller.filePath(), f.chosenPath);
    QVERIFY(!f.controller.isDirty());
    QCOMPARE(f.menu.recentFiles(), QStringList({f.chosenPath}));

    f.chosenPath = f.path(QStringLiteral("second.lumivex"));
    // Save As moves to second.lumivex; with backups off no .bak is made, and the recent list puts
    // the newest first.
    Q_EMIT f.menu.saveProjectAs();
    QCOMPARE(f.controller.filePath(), f.chosenPath);
    QVERIFY(QFile::exists(f.chosenPath));
    QVERIFY(!QFile::exists(f.chosenPath + QStringLiteral(".bak")));
    QCOMPARE(f.menu.recentFiles(), QStringList({f.path("second.lumivex"), f.path("first.lumivex")}));

    Q_EMIT f.menu.closeProject();
    QVERIFY(!f.controller.project());
    // Closing clears the file path along with the project.
    QVERIFY(f.controller.filePath().isEmpty());

    Q_EMIT f.menu.openProject(f.path(QStringLiteral("first.lumivex")));
    QVERIFY(f.controller.project());
    QCOMPARE(f.controller.project()->name(), QStringLiteral("Castle"));
    // The reopened project holds the palette it was created with and Sea, two in all.
    QCOMPARE(f.controller.project()->palettes().size(), 2);
    QCOMPARE(f.controller.filePath(), f.path(QStringLiteral("first.lumivex")));
    QVERIFY(!f.controller.isDirty());
    // Opening moves first.lumivex back to the head of the recent list.
    QCOMPARE(f.menu.recentFiles(), QStringList({f.path("first.lumivex"), f.path("second.lumivex")}));
    QVERIFY(f.asked.isEmpty());

    // Each save emits aboutToSave then saveFinished, and Close emits closing before closed.
    QCOMPARE(events, QStringList({"opened Castle", "aboutToSave", "saveFinished", "aboutToSave", "saveFinished",
                                  "closing", "closed", "opened Castle"}));
}

void TestProjectController::saveAsCancelledKeepsPath()
{
    ProjectControllerFixture f;
    f.savedProject();
    const QString path = f.controller.filePath();
    f.controller.project()->setName(QStringLiteral("Renamed"));
    QSignalSpy finished(&f.controller, &ProjectController::saveFinished);

    // savedProject cleared chosenPath, so the chooser answers empty: Save As is cancelled,
    // saveFinished still fires once, and the old path and dirty state stay.
    f.controller.saveAs();
    QCOMPARE(f.chooserCalls, 1);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(f.controller.filePath(), path);
    QVERIFY(f.controller.isDirty());

    // Save uses the kept path without calling the chooser again.
    f.controller.save();
    QCOMPARE(f.chooserCalls, 1);
    QCOMPARE(savedName(path), QStringLiteral("Renamed"));
    QVERIFY(!f.controller.isDirty());

    // A failed Save As to a new file also keeps the old path.
    f.chosenPath = f.path(QStringLiteral("no/such/folder.lumivex"));
    // The folder is missing, so the save fails and neither the path nor the recent list changes.
    f.controller.saveAs();
    QCOMPARE(f.controller.filePath(), path);
    QCOMPARE(f.menu.recentFiles(), QStringList({path}));
}

void TestProjectController::saveWithBackup()
{
    ProjectControllerFixture f;
    // Backups are on before the first save, which still makes no .bak because no file was there
    // before.
    f.controller.setBackupOnSave([] { return true; });
    f.savedProject();
    const QString path = f.controller.filePath();
    QVERIFY(!QFile::exists(path + QStringLiteral(".bak")));

    f.controller.project()->setName(QStringLiteral("Second"));
    // The second save keeps the previous content, Castle, in the .bak file and writes Second to
    // the project file; the backup does not enter the recent list.
    f.controller.save();
    QCOMPARE(savedName(path + QStringLiteral(".bak")), QStringLiteral("Castle"));
    QCOMPARE(savedName(path), QStringLiteral("Second"));
    QCOMPARE(f.menu.recentFiles(), QStringList({path}));
}

void TestProjectController::failedOpenWithoutProject()
{
    ProjectControllerFixture f;
    const QString bad = f.path(QStringLiteral("bad.lumivex"));
    writeGarbage(bad);
    QSignalSpy loadErrors(f.controller.store(), &ProjectStore::loadError);
    QSignalSpy opened(&f.controller, &ProjectController::projectOpened);
    QSignalSpy closed(&f.controller, &ProjectController::projectClosed);

    // With no project open, the garbage file fails in the store: one loadError, no open or close,
    // no path and no recent entry.
    Q_EMIT f.menu.openProject(bad);
    QCOMPARE(loadErrors.size(), 1);
    QCOMPARE(loadErrors.at(0).at(0).toString(), QStringLiteral("Invalid project file"));
    QCOMPARE(opened.size(), 0);
    QCOMPARE(closed.size(), 0);
    QVERIFY(!f.controller.project());
    QVERIFY(f.controller.filePath().isEmpty());
    QVERIFY(f.menu.recentFiles().isEmpty());
}

// Opening over an open project reads the file as often as opening it with
// nothing open does: the project read aside is the one that opens.
void TestProjectController::openOverAProjectReadsTheFileOnce()
{
#if !defined(Q_OS_LINUX)
    QSKIP("Opens are counted with inotify");
#else
    ProjectControllerFixture f;
    const QString other = f.path(QStringLiteral("keep.lumivex"));
    {
        // A separate store saves the Keep project and is destroyed before counting starts, so its
        // writes are not counted.
        ProjectStore store;
        store.create(QStringLiteral("Keep"));
        QVERIFY(store.saveAs(other));
    }
    // Watching begins after the file exists, so only the reads below are counted.
    OpenCounter counter(other);
    QVERIFY(counter.watching());
    Q_EMIT f.menu.openProject(other);
    QCOMPARE(f.controller.project()->name(), QStringLiteral("Keep"));
    // The number of opens with nothing open is the baseline for the second open.
    const int alone = counter.opens();
    QVERIFY(alone >= 1);

    // Now a clean, saved Castle project is open, so opening over it needs no question.
    f.savedProject();
    QSignalSpy closed(&f.controller, &ProjectController::projectClosed);
    QSignalSpy opened(&f.controller, &ProjectController::projectOpened);
    QSignalSpy shown(f.controller.store(), &ProjectStore::showMessage);
    Q_EMIT f.menu.openProject(other);
    // Opening over the open project must open the file exactly as many times as the baseline.
    QCOMPARE(counter.opens() - alone, alone);
    QCOMPARE(closed.size(), 1);
    QCOMPARE(opened.size(), 1);
    // The controller's project is the store's own, parented to the store, and it replaces Castle
    // with one close and one open.
    QCOMPARE(f.controller.project(), f.controller.store()->project());
    QCOMPARE(f.controller.project()->parent(), f.controller.store());
    QCOMPARE(f.controller.project()->name(), QStringLiteral("Keep"));
    QCOMPARE(f.controller.filePath(), other);
    QVERIFY(!f.controller.isDirty());
    // The store shows Project loaded once.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("Project loaded"));
#endif
}

void TestProjectController::failedOpenAfterDiscardKeepsProject()
{
    ProjectControllerFixture f;
    f.savedProject();
    Project *project = f.controller.project();
    project->setName(QStringLiteral("Edited"));
    const QString bad = f.path(QStringLiteral("bad.lumivex"));
    writeGarbage(bad);

    // Discard lets the open go on, but the file is bad: the controller reports one error, nothing
    // is closed, and the edited project, its path, its dirty state and the recent list stay.
    f.answer = ProjectController::Discard;
    QSignalSpy errors(&f.controller, &ProjectController::error);
    QSignalSpy closing(&f.controller, &ProjectController::projectClosing);
    Q_EMIT f.menu.openProject(bad);

    QCOMPARE(f.asked, QStringList({"Edited"}));
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Invalid project file"));
    QCOMPARE(closing.size(), 0);
    QCOMPARE(f.controller.project(), project);
    QCOMPARE(project->name(), QStringLiteral("Edited"));
    QCOMPARE(f.controller.filePath(), f.path(QStringLiteral("castle.lumivex")));
    QVERIFY(f.controller.isDirty());
    QCOMPARE(f.menu.recentFiles(), QStringList({f.path(QStringLiteral("castle.lumivex"))}));
}

void TestProjectController::failedOpenAfterSaveKeepsProject()
{
    ProjectControllerFixture f;
    f.savedProject();
    f.controller.project()->setName(QStringLiteral("Edited"));
    const QString bad = f.path(QStringLiteral("bad.lumivex"));
    writeGarbage(bad);

    // Save answers the question by writing Edited to castle.lumivex; the failed open then keeps
    // that project, now clean.
    f.answer = ProjectController::Save;
    Q_EMIT f.menu.openProject(bad);
    QVERIFY(f.controller.project());
    QCOMPARE(f.controller.project()->name(), QStringLiteral("Edited"));
    QVERIFY(!f.controller.isDirty());
    QCOMPARE(savedName(f.path(QStringLiteral("castle.lumivex"))), QStringLiteral("Edited"));
}

void TestProjectController::goneRecentFileIsHarmless()
{
    ProjectControllerFixture f;
    f.savedProject();
    const QString gone = f.path(QStringLiteral("gone.lumivex"));
    // The gone file heads the recent menu, so triggering its first action tries to open it.
    f.menu.addRecentFile(gone);
    QSignalSpy errors(&f.controller, &ProjectController::error);

    f.menu.recentMenu()->actions().first()->trigger();
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Invalid project file"));
    // The second argument gives the reason and then the file, separated by a newline.
    QCOMPARE(errors.at(0).at(1).toString(), QStringLiteral("No such file or directory\nFile: %1").arg(gone));
    QVERIFY(f.controller.project());
    QCOMPARE(f.controller.project()->name(), QStringLiteral("Castle"));
    // The missing file stays at the head of the recent list.
    QCOMPARE(f.menu.recentFiles().first(), gone);
}

void TestProjectController::nothingOpenDoesNothing()
{
    ProjectControllerFixture f;
    QSignalSpy about(&f.controller, &ProjectController::aboutToSave);
    QSignalSpy finished(&f.controller, &ProjectController::saveFinished);
    QSignalSpy closing(&f.controller, &ProjectController::projectClosing);
    QSignalSpy closed(&f.controller, &ProjectController::projectClosed);
    // With no project, save, saveAs and close emit nothing and do not call the chooser, and
    // maybeSave returns true without asking.
    f.controller.save();
    f.controller.saveAs();
    f.controller.close();
    QVERIFY(f.controller.maybeSave());
    QCOMPARE(about.size() + finished.size() + closing.size() + closed.size(), 0);
    QCOMPARE(f.chooserCalls, 0);
    QVERIFY(f.asked.isEmpty());
}

LUMIVEX_TEST_MAIN(TestProjectController)

} // namespace tst_projectcontroller

#include "tst_projectcontroller.moc"
