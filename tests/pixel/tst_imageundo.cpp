#include "editors/pixel/canvasclipboard.h"
#include "editors/pixel/imageeditorview.h"

#include "history/pixeleditcommand.h"
#include "model/image.h"
#include "model/palette.h"

#include "tests/testmain.h"

#include <QPointer>
#include <QSet>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

#include <memory>

namespace tst_imageundo {

using namespace Lumivex::Ui;

namespace {

const QSize Large(8192, 8192);
const QSize Small(256, 192);

// Cells of 16 pixels in colours 2 and 3, which a fill floods one at a time,
// crossed by diagonals of 4s; the same every 64 pixels.
QImage checkerPicture(QSize size)
{
    QImage image(size, QImage::Format_Indexed8);
    for (int y = 0; y < size.height(); ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < size.width(); ++x)
            line[x] = x % 64 == y % 64 ? 4 : ((x / 16 + y / 16) & 1) ? 2 : 3;
    }
    return image;
}

quint64 digest(const QImage &image)
{
    size_t hash = qHash(image.size());
    for (int y = 0; y < image.height(); ++y)
        hash = qHashBits(image.constScanLine(y), size_t(image.width()), hash);
    return hash;
}

// An image, its tab and its history, wired as the document controller wires
// them: the document takes every picture the view reports, and undo writes
// the tab that shows the image, or the image when none does.
struct ImageTab
{
    explicit ImageTab(QSize size)
        : document(Lumivex::Layer2_256x192)
    {
        palette.setDefaultColours();
        document.setPalette(&palette);
        document.setImage(checkerPicture(size));
        open();
        // Where the edits are made: inside the picture, on the grid the
        // picture's tiles are kept by.
        if (size == Large)
            scrollTo(QPoint(4096, 2048));
    }

    void open()
    {
        view = std::make_unique<ImageEditor::View>();
        view->setPalette(&palette);
        view->setImage(document.image());
        QObject::connect(view.get(), &ImageEditor::View::imageChanged, &document, &Image::setImage);
        view->setUndoStack(&stack);
        const QPointer<ImageEditor::View> shown = view.get();
        const QPointer<Image> image = &document;
        view->setUndoTarget([shown, image](const QImage &picture) {
            if (shown)
                shown->setImage(picture);
            else if (image)
                image->setImage(picture);
        });
        view->resize(900, 700);
        view->show();
        view->canvas()->setZoomLevel(4);
        // The view makes its copy for editing once it shows.
        QCoreApplication::processEvents();
    }

    Canvas *canvas() const { return view->canvas(); }

    void scrollTo(QPoint pixel)
    {
        canvas()->setVerticalPosition(pixel.x());
        canvas()->setHorizontalPosition(pixel.y());
    }

    // The widget point of a pixel given from the first one shown.
    QPoint at(QPoint pixel) const
    {
        const Canvas *shown = canvas();
        return shown->displayRect().topLeft() + QPoint(pixel.x() * shown->zoom(), pixel.y() * shown->pixelHeight())
               + QPoint(shown->zoom() / 2, shown->pixelHeight() / 2);
    }

    QPoint pixel(QPoint shown) const { return canvas()->scrollOffset() + shown; }

    void click(ToolButton id)
    {
        QAction *action = view->toolPalette()->action(id);
        for (QToolButton *button : view->toolPalette()->findChildren<QToolButton *>())
            if (button->defaultAction() == action)
                QTest::mouseClick(button, Qt::LeftButton);
    }

    void drag(QPoint from, QPoint to, const QList<QPoint> &through = {})
    {
        QTest::mousePress(canvas(), Qt::LeftButton, Qt::NoModifier, at(from));
        for (const QPoint point : through)
            QTest::mouseMove(canvas(), at(point));
        QTest::mouseMove(canvas(), at(to));
        QTest::mouseRelease(canvas(), Qt::LeftButton, Qt::NoModifier, at(to));
    }

    // One edit of a kind, the nth, at a place of its own that overlaps the
    // one before it.
    void edit(const QString &kind, int n)
    {
        canvas()->setInk(10 + n);
        const QPoint place(6 + 5 * n, 4 + 3 * n);
        if (kind == QLatin1String("scroll")) {
            // Between strokes, two scrolls made one step: edits of every
            // pixel, which keep one picture, not two.
            if (n % 2) {
                click(MoveLeft);
                click(MoveUp);
                return;
            }
            edit(QStringLiteral("stroke"), n);
        } else if (kind == QLatin1String("stroke")) {
            click(Draw);
            drag(place, place + QPoint(9, 2), {place + QPoint(3, 7), place + QPoint(12, 9), place + QPoint(6, -2)});
        } else if (kind == QLatin1String("fill")) {
            click(Fill);
            // Cells 16 pixels apart: the first two fills flood two cells,
            // the third floods the first one again.
            QTest::mouseClick(canvas(), Qt::LeftButton, Qt::NoModifier, at(QPoint(40 + 16 * (n % 2), 40)));
        } else if (kind == QLatin1String("line")) {
            click(Line);
            drag(place, place + QPoint(25, 11), {place + QPoint(30, 30)});
        } else if (kind == QLatin1String("rectangle")) {
            click(Rectangle);
            drag(place, place + QPoint(20, 14));
        } else if (kind == QLatin1String("filled rectangle")) {
            click(RectangleFill);
            drag(place, place + QPoint(20, 14));
        } else if (kind == QLatin1String("paste")) {
            CanvasClipboard::Record record;
            record.image = QImage(QSize(7 + n, 5), QImage::Format_Indexed8);
            record.image.setColorTable(palette.colourTable());
            record.image.fill(uint(20 + n));
            record.image.setPixel(1, 1, 0);
            record.type = Full256;
            record.paletteId = palette.id();
            CanvasClipboard::writeRecord(record);
            view->paste();
            QTest::mouseClick(canvas(), Qt::LeftButton, Qt::NoModifier, at(place));
        } else if (kind == QLatin1String("clear")) {
            // Cut: the selection is copied and cleared to the paper.
            canvas()->setPaper(30 + n);
            click(Select);
            QTest::mousePress(canvas(), Qt::LeftButton, Qt::NoModifier, at(place) - QPoint(1, 1));
            QTest::mouseMove(canvas(), at(place + QPoint(12, 6)) - QPoint(1, 1));
            QTest::mouseRelease(canvas(), Qt::LeftButton, Qt::NoModifier, at(place + QPoint(12, 6)) - QPoint(1, 1));
            click(Cut);
        }
    }

    const PixelEditCommand *step(int index) const
    {
        return dynamic_cast<const PixelEditCommand *>(stack.command(index));
    }

    Palette palette;
    Image document;
    QUndoStack stack;
    std::unique_ptr<ImageEditor::View> view;
};

} // namespace

class TestImageUndo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stepsGiveBackEveryPixel_data();
    void stepsGiveBackEveryPixel();
    void keptBytesFollowTheChange_data();
    void keptBytesFollowTheChange();
    void penDownCopiesNothingWhole_data();
    void penDownCopiesNothingWhole();
    void stepsOutliveTheView();
};

void TestImageUndo::stepsGiveBackEveryPixel_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("kind");
    for (const QSize size : {Small, Large}) {
        const QByteArray name = QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
        for (const char *kind :
             {"stroke", "fill", "line", "rectangle", "filled rectangle", "paste", "clear", "scroll"})
            QTest::addRow("%s %s", kind, name.constData()) << size << QString::fromLatin1(kind);
    }
}

// Three overlapping edits, undone and redone in every order the history
// allows: the picture, the document's and the view's, is each time the one
// that step left.
void TestImageUndo::stepsGiveBackEveryPixel()
{
    QFETCH(QSize, size);
    QFETCH(QString, kind);
    ImageTab tab(size);
    QList<quint64> states{digest(tab.document.image())};
    for (int n = 0; n < 3; ++n) {
        tab.edit(kind, n);
        QCOMPARE(tab.stack.count(), n + 1);
        states.append(digest(tab.view->image()));
        QCOMPARE(states.last(), digest(tab.document.image()));
        QVERIFY(states.last() != states.at(n));
    }
    // From every step down to every earlier one and back up.
    for (int top = 3; top > 0; --top) {
        for (int bottom = top - 1; bottom >= 0; --bottom) {
            tab.stack.setIndex(top);
            while (tab.stack.index() > bottom) {
                tab.stack.undo();
                QCOMPARE(digest(tab.view->image()), states.at(tab.stack.index()));
                QCOMPARE(digest(tab.document.image()), states.at(tab.stack.index()));
            }
            while (tab.stack.index() < top) {
                tab.stack.redo();
                QCOMPARE(digest(tab.view->image()), states.at(tab.stack.index()));
                QCOMPARE(digest(tab.document.image()), states.at(tab.stack.index()));
            }
        }
    }
}

void TestImageUndo::keptBytesFollowTheChange_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"stroke", "fill", "line", "rectangle", "filled rectangle", "paste", "clear"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

// The same edits on a picture of 48 KiB and on one of 64 MiB keep the same
// bytes: those of the rectangles they changed, before and after.
void TestImageUndo::keptBytesFollowTheChange()
{
    QFETCH(QString, kind);
    ImageTab small(Small);
    ImageTab large(Large);
    for (int n = 0; n < 3; ++n) {
        small.edit(kind, n);
        large.edit(kind, n);
        QCOMPARE(large.stack.count(), n + 1);
        const qint64 kept = large.step(n)->keptBytes();
        QCOMPARE(kept, small.step(n)->keptBytes());
        QVERIFY2(kept <= 2 * 40 * 40 + 1024, qPrintable(QString::number(kept)));
    }
    // Only an edit of every pixel keeps all of them, once.
    small.click(MoveLeft);
    small.click(MoveUp);
    QCOMPARE(small.stack.count(), 4);
    const qint64 whole = small.step(3)->keptBytes();
    QVERIFY2(whole >= 256 * 192 && whole < 2 * 256 * 192, qPrintable(QString::number(whole)));
}

void TestImageUndo::penDownCopiesNothingWhole_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("256x192") << Small;
    QTest::newRow("8192x8192") << Large;
}

// While the document holds what the view reported, the view writes into a
// picture of its own and never makes another: a picture made by a copy
// would have a new serial number in its cache key.
void TestImageUndo::penDownCopiesNothingWhole()
{
    QFETCH(QSize, size);
    ImageTab tab(size);
    QSet<qint64> pictures;
    const auto look = [&] {
        pictures.insert(tab.canvas()->image().cacheKey() >> 32);
        QCOMPARE(digest(tab.document.image()), digest(tab.view->image()));
    };
    for (int n = 0; n < 4; ++n) {
        tab.edit(QStringLiteral("stroke"), n);
        look();
    }
    tab.edit(QStringLiteral("fill"), 0);
    look();
    tab.stack.undo();
    look();
    tab.stack.undo();
    look();
    tab.stack.redo();
    look();
    // A colour of the image's palette changed, as its palette's steps change it.
    tab.palette.setColour(3, QColor(0, 0, 255), false);
    look();
    tab.edit(QStringLiteral("line"), 1);
    look();
    QCOMPARE(tab.canvas()->image().colorTable().at(3), tab.palette.colourTable().at(3));
    QCOMPARE(pictures.size(), 2);

    // A picture someone holds, as a save would, is never written.
    const QImage held = tab.document.image();
    const quint64 was = digest(held);
    tab.edit(QStringLiteral("stroke"), 5);
    tab.stack.undo();
    tab.stack.redo();
    QCOMPARE(digest(held), was);
    QVERIFY(digest(tab.view->image()) != was);
}

// Steps write the image when its tab is closed, and the tab opened again.
void TestImageUndo::stepsOutliveTheView()
{
    ImageTab tab(Small);
    const quint64 start = digest(tab.document.image());
    tab.edit(QStringLiteral("stroke"), 0);
    const quint64 first = digest(tab.document.image());
    tab.edit(QStringLiteral("fill"), 1);
    const quint64 second = digest(tab.document.image());
    tab.edit(QStringLiteral("scroll"), 1);
    const quint64 third = digest(tab.document.image());

    tab.view.reset();
    tab.stack.undo();
    QCOMPARE(digest(tab.document.image()), second);
    tab.stack.redo();
    QCOMPARE(digest(tab.document.image()), third);
    tab.stack.undo();
    tab.stack.undo();
    QCOMPARE(digest(tab.document.image()), first);
    tab.stack.undo();
    QCOMPARE(digest(tab.document.image()), start);
    tab.stack.redo();
    QCOMPARE(digest(tab.document.image()), first);

    tab.open();
    tab.stack.redo();
    QCOMPARE(digest(tab.view->image()), second);
    QCOMPARE(digest(tab.document.image()), second);
    tab.stack.redo();
    QCOMPARE(digest(tab.view->image()), third);
    tab.view.reset();
    tab.stack.undo();
    QCOMPARE(digest(tab.document.image()), second);
    tab.open();
    tab.stack.redo();
    QCOMPARE(digest(tab.view->image()), third);
    tab.stack.undo();
    tab.stack.undo();
    tab.stack.undo();
    QCOMPARE(digest(tab.view->image()), start);
    QCOMPARE(digest(tab.document.image()), start);
}

LUMIVEX_TEST_MAIN(TestImageUndo)

} // namespace tst_imageundo

#include "tst_imageundo.moc"
