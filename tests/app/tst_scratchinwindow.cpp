#include "app/documenttabview.h"
#include "app/mainwindow.h"

#include "editors/pixel/canvas.h"
#include "editors/pixel/canvasclipboard.h"
#include "model/map.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/tileset.h"
#include "storage/pngentry.h"
#include "storage/projectdescription.h"
#include "storage/projectfile.h"
#include "storage/projectstore.h"
#include "storage/zipfile.h"
#include "widgets/messagedialog.h"

#include "browsertesting.h"
#include "menutesting.h"
#include "tests/storage/handmadepng.h"
#include "tests/storage/projectfixture.h"
#include "tests/testmain.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QTabBar>
#include <QMimeData>
#include <QToolButton>
#include <QTest>

#include <algorithm>
#include <functional>

namespace tst_scratchinwindow {

namespace {

QByteArray indexes(const QImage &image)
{
    QByteArray bytes;
    for (int y = 0; y < image.height(); ++y)
        bytes.append(reinterpret_cast<const char *>(image.constScanLine(y)), image.width());
    return bytes;
}

QByteArray scratchEntry(const QString &path)
{
    ZipFile zip;
    return zip.openRead(path) ? zip.read(QStringLiteral("scratch.png")) : QByteArray();
}

// A project file whose scratch picture is the given entry; fill, when given,
// adds to the project first.
bool writeProjectFile(const QString &path, const QByteArray &scratch, const std::function<void(Project *)> &fill = {})
{
    ProjectStore store;
    Project *project = store.create(QStringLiteral("Sketch"));
    if (fill)
        fill(project);
    QMap<QString, QByteArray> entries = projectEntries(project, true);
    entries.insert(QStringLiteral("scratch.png"), scratch);
    return Fixture::writeArchive(path, entries);
}

QPoint canvasPoint(const Canvas *canvas, QPoint pixel)
{
    return canvas->displayRect().topLeft()
           + QPoint(pixel.x() * canvas->zoom() + canvas->zoom() / 2,
                    pixel.y() * canvas->pixelHeight() + canvas->pixelHeight() / 2);
}

struct Window : BrowserTesting::WindowWithProject
{
    FileMenu *fileMenu() const { return window->menus()->fileMenu(); }

    // The menu entry, or a click on the tab once it is open.
    Canvas *showScratch() const
    {
        ImageEditor::View *scratch = window->tabView()->scratchEditor();
        DocumentTabView *tabs = window->tabView();
        if (const int index = tabs->indexOf(scratch); index >= 0) {
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(index).center());
        } else {
            // The entry stays ticked after a project closes with the tab open,
            // and then takes two choices to show it again.
            QAction *entry = window->menus()->viewMenu()->scratchAction();
            entry->trigger();
            if (tabs->indexOf(scratch) < 0)
                entry->trigger();
        }
        return window->tabView()->currentWidget() == scratch ? scratch->canvas() : nullptr;
    }
};

} // namespace

class TestScratchInWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void unreadableScratchIsToldAndKept();
    void brokenReferencesAreToldFirst();
    void pastedIndexesSurviveASave();
    void scratchIsDrawnInAPalette_data();
    void scratchIsDrawnInAPalette();
    void oversizedScratchIsRefusedUninflated();
    void shortColourTableIsWrittenWhole();
};

void TestScratchInWindow::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Lumivex"));
}

// Opening a file whose scratch picture cannot be read shows the project and
// says so once; saves keep the picture's bytes until the user draws on the
// scratch image.
void TestScratchInWindow::unreadableScratchIsToldAndKept()
{
    Window w;
    const QString file = w.home.filePath(QStringLiteral("damaged.lumivex"));
    const QByteArray damaged = encodePng(Fixture::pattern(256, 192, 4)).chopped(100);
    QVERIFY(writeProjectFile(file, damaged, [](Project *project) {
        project->createPalette(DefaultPalette, QStringLiteral("Dusk"));
    }));

    Q_EMIT w.fileMenu()->openProject(file);
    QVERIFY(w.project());
    QCOMPARE(w.project()->name(), QStringLiteral("Sketch"));
    const QStringList texts = BrowserTesting::dialogTexts(w.window->messageDialog());
    QVERIFY2(texts.contains(QStringLiteral("The scratch picture could not be read")), qPrintable(texts.join('|')));
    QVERIFY(!w.controller()->isDirty());
    w.window->messageDialog()->close();

    Canvas *canvas = w.showScratch();
    QVERIFY(canvas);
    QVERIFY(!w.controller()->isDirty());
    w.fileMenu()->saveAction()->trigger();
    QCOMPARE(scratchEntry(file), damaged);

    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, canvasPoint(canvas, QPoint(3, 4)));
    QCOMPARE(w.project()->scratchImage().pixelIndex(3, 4), 1);
    QVERIFY(w.controller()->isDirty());
    w.fileMenu()->saveAction()->trigger();
    QVERIFY(!w.controller()->isDirty());
    QCOMPARE(indexes(QImage::fromData(scratchEntry(file), "png")), indexes(w.project()->scratchImage()));

    // Saved, the file opens without a word.
    w.fileMenu()->closeAction()->trigger();
    Q_EMIT w.fileMenu()->openProject(file);
    QVERIFY(w.project());
    QVERIFY(!w.window->messageDialog()->isVisible());
}

// The same load took placed sprites off a map: that message is read before
// the one about the scratch picture replaces it.
void TestScratchInWindow::brokenReferencesAreToldFirst()
{
    Window w;
    const QString file = w.home.filePath(QStringLiteral("both.lumivex"));
    QVERIFY(writeProjectFile(file, QByteArray("not a picture"), [](Project *project) {
        const QUuid palette = project->createPalette(DefaultPalette, QStringLiteral("Dusk"))->id();
        const QUuid tiles = project->createTileSet(QStringLiteral("Bricks"), palette, 4)->id();
        Map::PlacedSprite stray;
        stray.bank = QUuid::createUuid();
        stray.sprite = 0;
        project->createMap(QStringLiteral("Cave"), tiles, QSize(4, 4))->addSprite(stray);
    }));

    Q_EMIT w.fileMenu()->openProject(file);
    QVERIFY(w.project());
    MessageDialog *dialog = w.window->messageDialog();
    QStringList texts = BrowserTesting::dialogTexts(dialog);
    QVERIFY2(texts.join('|').contains(QStringLiteral("Broken References")), qPrintable(texts.join('|')));
    QAbstractButton *ok = nullptr;
    for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
        if (button->text() == QLatin1String("Ok") && button->isVisible())
            ok = button;
    }
    QVERIFY(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    texts = BrowserTesting::dialogTexts(dialog);
    QVERIFY2(texts.contains(QStringLiteral("The scratch picture could not be read")), qPrintable(texts.join('|')));
}

// A 16-colour scratch picture in a project without palettes keeps its own
// colour table; indexes pasted into it past the table's end are saved too.
void TestScratchInWindow::pastedIndexesSurviveASave()
{
    Window w;
    const QString file = w.home.filePath(QStringLiteral("sixteen.lumivex"));
    QVERIFY(writeProjectFile(file, HandMadePng::indexedPng(Fixture::pattern(256, 192, 1, 16), 4, 16)));
    Q_EMIT w.fileMenu()->openProject(file);
    QVERIFY(w.project());
    QCOMPARE(w.project()->scratchImage().colorCount(), 16);

    CanvasClipboard::Record record;
    record.image = Fixture::pattern(6, 6, 200);
    record.type = Lumivex::Ui::Full256;
    CanvasClipboard::writeRecord(record);
    Canvas *canvas = w.showScratch();
    QVERIFY(canvas);
    w.window->menus()->editMenu()->pasteAction()->trigger();
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, canvasPoint(canvas, QPoint(10, 10)));
    const QImage pasted = w.project()->scratchImage();
    QCOMPARE(indexes(pasted.copy(7, 7, 6, 6)), indexes(record.image));
    QVERIFY(w.controller()->isDirty());

    w.fileMenu()->saveAction()->trigger();
    QVERIFY(!w.controller()->isDirty());
    QCOMPARE(indexes(QImage::fromData(scratchEntry(file), "png")), indexes(pasted));
    ProjectStore reopened;
    reopened.create(QStringLiteral("loading..."));
    QVERIFY(reopened.load(file));
    QCOMPARE(indexes(reopened.project()->scratchImage()), indexes(pasted));
}

void TestScratchInWindow::scratchIsDrawnInAPalette_data()
{
    QTest::addColumn<QString>("start");
    QTest::newRow("File > New") << "new";
    QTest::newRow("read without palettes, one made since") << "no palettes";
    QTest::newRow("read naming a palette the file does not hold, one made since") << "dangling";
}

// The scratch picture can be seen and drawn on in every project: in its own
// palette, else in the first one, made after it was read or not; and so it
// comes back after a save and a reopen.
void TestScratchInWindow::scratchIsDrawnInAPalette()
{
    QFETCH(QString, start);
    Window w;
    const QString file = w.home.filePath(QStringLiteral("sketch.lumivex"));
    if (start == "new") {
        w.controller()->setSaveFileChooser([file] { return file; });
    } else {
        QImage blank(64, 48, QImage::Format_Indexed8);
        blank.setColorTable(QList<QRgb>(256, qRgb(0, 0, 0)));
        blank.fill(0);
        QVERIFY(writeProjectFile(file, encodePng(blank), [&start](Project *project) {
            if (start == "dangling")
                project->setScratchPaletteId(QUuid::createUuid());
        }));
        Q_EMIT w.fileMenu()->openProject(file);
        QVERIFY(w.project());
        QVERIFY(!w.project()->scratchPalette());
        QVERIFY(w.showScratch());
        w.project()->createPalette(DefaultPalette, QStringLiteral("Dusk"));
    }
    Canvas *canvas = w.showScratch();
    QVERIFY(canvas);
    QVERIFY(canvas->palette());
    QCOMPARE(canvas->palette(), w.project()->scratchPalette());
    QCOMPARE(w.window->paletteWindow()->palette(), w.project()->scratchPalette());

    const QPoint at = canvasPoint(canvas, QPoint(3, 3));
    const QRgb before = canvas->grab().toImage().pixel(at);
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, at);
    const QRgb drawn = canvas->grab().toImage().pixel(at);
    QVERIFY2(drawn != before, "the stroke changed no visible pixel");

    Q_EMIT w.fileMenu()->saveProject();
    QCOMPARE(w.controller()->filePath(), file);
    w.fileMenu()->closeAction()->trigger();
    Q_EMIT w.fileMenu()->openProject(file);
    QVERIFY(w.project());
    canvas = w.showScratch();
    QVERIFY(canvas);
    QVERIFY(canvas->palette());
    QCOMPARE(canvas->grab().toImage().pixel(canvasPoint(canvas, QPoint(3, 3))), drawn);
}

// A scratch entry that inflates past what the largest scratch picture needs
// is refused by its declared size, before anything is inflated; before, it
// was inflated and decoded at every load, and deflated again at every save.
void TestScratchInWindow::oversizedScratchIsRefusedUninflated()
{
    Window w;
    const QString file = w.home.filePath(QStringLiteral("swollen.lumivex"));
    QByteArray swollen = encodePng(Fixture::pattern(256, 192, 2));
    swollen.append(QByteArray(ProjectLimits::MaxScratchEntryBytes + 1 - swollen.size(), '\0'));
    QVERIFY(writeProjectFile(file, swollen));
    swollen.clear();

    Q_EMIT w.fileMenu()->openProject(file);
    // Refused: the project open before stays.
    QVERIFY(w.project());
    QCOMPARE(w.project()->name(), QStringLiteral("Castle"));
    const QStringList texts = BrowserTesting::dialogTexts(w.window->messageDialog());
    QVERIFY2(texts.contains(QStringLiteral("The project file's scratch picture is larger than can be loaded")),
             qPrintable(texts.join('|')));
}

// A 16-colour scratch picture holding indexes past its table: the picture the
// image editor exports and the one it copies keep every index, as any reader
// sees them, and a paste of the copy puts back what was copied.
void TestScratchInWindow::shortColourTableIsWrittenWhole()
{
    Window w;
    const QString file = w.home.filePath(QStringLiteral("sixteen.lumivex"));
    QVERIFY(writeProjectFile(file, HandMadePng::indexedPng(Fixture::pattern(256, 192, 1, 16), 4, 16)));
    Q_EMIT w.fileMenu()->openProject(file);
    QVERIFY(w.project());
    CanvasClipboard::Record record;
    record.image = Fixture::pattern(6, 6, 200);
    record.type = Lumivex::Ui::Full256;
    CanvasClipboard::writeRecord(record);
    Canvas *canvas = w.showScratch();
    QVERIFY(canvas);
    EditMenu *edit = w.window->menus()->editMenu();
    edit->pasteAction()->trigger();
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, canvasPoint(canvas, QPoint(10, 10)));
    const QImage drawn = w.project()->scratchImage();
    QCOMPARE(drawn.colorCount(), 16);
    QCOMPARE(indexes(drawn.copy(7, 7, 6, 6)), indexes(record.image));

    ImageEditor::View *view = w.window->tabView()->scratchEditor();
    QToolButton *save = nullptr;
    for (QToolButton *button : view->toolPalette()->findChildren<QToolButton *>()) {
        if (button->defaultAction() == view->toolPalette()->action(Lumivex::Ui::Save))
            save = button;
    }
    QVERIFY(save);
    QTest::mouseClick(save, Qt::LeftButton);
    QVERIFY(view->exportDialog()->isVisible());
    const QString exported = w.home.filePath(QStringLiteral("scratch.png"));
    chooseFile(view->exportDialog(), exported);
    QCOMPARE(indexes(QImage(exported)), indexes(drawn));

    // Copied with the Select tool, then pasted back further on.
    QTest::keyClick(canvas, Qt::Key_S);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, canvasPoint(canvas, QPoint(7, 7)));
    QTest::mouseMove(canvas, canvasPoint(canvas, QPoint(13, 13)));
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, canvasPoint(canvas, QPoint(13, 13)));
    QCOMPARE(canvas->selectionRect(), QRect(7, 7, 6, 6));
    edit->copyAction()->trigger();
    const QImage offered = qvariant_cast<QImage>(QGuiApplication::clipboard()->mimeData()->imageData());
    int highest = 0;
    for (const char index : indexes(record.image))
        highest = std::max(highest, int(uchar(index)));
    QVERIFY(offered.colorCount() > highest);
    edit->pasteAction()->trigger();
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, canvasPoint(canvas, QPoint(33, 33)));
    QCOMPARE(indexes(w.project()->scratchImage().copy(30, 30, 6, 6)), indexes(record.image));
}

LUMIVEX_TEST_MAIN(TestScratchInWindow)

} // namespace tst_scratchinwindow

#include "tst_scratchinwindow.moc"
