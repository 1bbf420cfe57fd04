// What the image editor's undo costs on an 8192x8192 picture beside a 256x192
// one, in the real view with its document and undo stack wired as the program
// wires them:
// - the memory that strokes and small fills add to the process (resident after
//   malloc_trim), beside twice the bytes of the rectangles they touched plus
//   64 KiB a step;
// - a stroke's press, each point and its release, each with its paint (CPU
//   time, least of the runs), and the undo and redo of that stroke;
// - a scroll of the picture, which changes every pixel, with its undo and redo.
//   imageundo [strokes] [fills]   (100 and 20 by default)

#include "benchclock.h"

#include "editors/pixel/canvas.h"
#include "editors/pixel/imageeditorview.h"

#include "history/pixeleditcommand.h"

#include "model/image.h"
#include "model/palette.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPointer>
#include <QRandomGenerator>
#include <QUndoStack>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

void print(const char *name, double value, const char *unit)
{
    std::printf("%s: %.3f %s\n", name, value, unit);
    std::fflush(stdout);
}

qint64 residentBytes()
{
    malloc_trim(0);
    QFile file(QStringLiteral("/proc/self/statm"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// Grid lines every 64 pixels: the cells between them are the small regions
// that fills flood.
QImage gridPicture(QSize size)
{
    QImage image(size, QImage::Format_Indexed8);
    image.setColorTable(QList<QRgb>(256, qRgb(0, 0, 0)));
    for (int y = 0; y < size.height(); ++y) {
        uchar *line = image.scanLine(y);
        if (y % 64 == 0) {
            std::fill(line, line + size.width(), uchar(1));
            continue;
        }
        for (int x = 0; x < size.width(); ++x)
            line[x] = x % 64 == 0 ? 1 : 0;
    }
    return image;
}

// The image document, its tab and its history, as the document controller
// wires them: the document takes every picture the view reports, and undo
// writes the view that shows the image.
struct Editor
{
    explicit Editor(Palette &palette, QSize size)
        : image(Lumivex::Layer2_256x192)
    {
        image.setPalette(&palette);
        image.setImage(gridPicture(size));
        view = std::make_unique<ImageEditor::View>();
        view->resize(1024, 768);
        view->setPalette(image.palette());
        view->setImage(image.image());
        QObject::connect(view.get(), &ImageEditor::View::imageChanged, &image, &Image::setImage);
        view->setUndoStack(&stack);
        QPointer<ImageEditor::View> shown = view.get();
        QPointer<Image> document = &image;
        view->setUndoTarget([shown, document](const QImage &picture) {
            if (shown)
                shown->setImage(picture);
            else if (document)
                document->setImage(picture);
        });
        view->show();
        canvas()->setZoomLevel(4);
        QApplication::processEvents();
    }

    Canvas *canvas() const { return view->canvas(); }

    Image image;
    QUndoStack stack;
    std::unique_ptr<ImageEditor::View> view;
};

void send(Canvas *canvas, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, canvas->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(canvas, &event);
}

// A spiral of 30 points around the middle of the view.
QList<QPoint> strokePoints(const Canvas *canvas)
{
    QList<QPoint> points;
    for (int k = 0; k < 30; ++k) {
        const double angle = k * 0.4;
        const double radius = 8 + 2.5 * k;
        points.append(canvas->displayRect().center()
                      + QPoint(int(radius * std::cos(angle)), int(radius * std::sin(angle))));
    }
    return points;
}

// The pixels a stroke through these points touches, in the picture.
QRect touched(const Canvas *canvas, const QList<QPoint> &points)
{
    QRect area;
    for (const QPoint point : points)
        area |= QRect(canvas->pixelAt(point), QSize(1, 1));
    return area.intersected(canvas->layer().rect());
}

void scrollTo(Canvas *canvas, QPoint pixel)
{
    canvas->setVerticalPosition(pixel.x());
    canvas->setHorizontalPosition(pixel.y());
}

struct StrokeTimes
{
    double press = 1e30;
    double point = 1e30;
    double release = 1e30;
    double undo = 1e30;
    double redo = 1e30;
    // A scroll, an edit of every pixel, with its undo and redo.
    double scroll = 1e30;
    double scrollUndo = 1e30;
    double scrollRedo = 1e30;
    // What the scroll's step keeps, beside the picture's bytes.
    double scrollKept = 0;
    double pictureBytes = 0;
};

double timed(const std::function<void()> &work)
{
    const double start = cpuNow();
    work();
    return cpuNow() - start;
}

StrokeTimes strokeTimes(Editor &editor, int runs)
{
    Canvas *canvas = editor.canvas();
    canvas->setMode(Lumivex::Ui::Draw);
    const QSize size = canvas->layer().rect().size();
    scrollTo(canvas, QPoint(size.width() / 2, size.height() / 2));
    QApplication::processEvents();
    const QList<QPoint> points = strokePoints(canvas);
    StrokeTimes times;
    for (int run = 0; run < runs; ++run) {
        // Each run draws in another colour, so every stroke changes pixels.
        editor.view->colourPalette()->setPrimaryColour(2 + run % 200);
        canvas->setInk(2 + run % 200);
        times.press = std::min(times.press, timed([&] {
                                   send(canvas, QEvent::MouseButtonPress, points.first(), Qt::LeftButton);
                                   canvas->repaint();
                               }));
        double moves = 0;
        for (const QPoint point : points)
            moves += timed([&] {
                send(canvas, QEvent::MouseMove, point, Qt::LeftButton);
                canvas->repaint();
            });
        times.point = std::min(times.point, moves / double(points.size()));
        times.release = std::min(times.release, timed([&] {
                                     send(canvas, QEvent::MouseButtonRelease, points.last(), Qt::NoButton);
                                     canvas->repaint();
                                 }));
        times.undo = std::min(times.undo, timed([&] {
                                  editor.stack.undo();
                                  canvas->repaint();
                              }));
        times.redo = std::min(times.redo, timed([&] {
                                  editor.stack.redo();
                                  canvas->repaint();
                              }));
    }
    for (int run = 0; run < 2; ++run) {
        times.scroll = std::min(times.scroll, timed([&] {
                                    canvas->setMode(Lumivex::Ui::MoveLeft);
                                    canvas->repaint();
                                }));
        if (const auto *step = dynamic_cast<const PixelEditCommand *>(editor.stack.command(editor.stack.count() - 1)))
            times.scrollKept = double(step->keptBytes()) / 1024;
        times.pictureBytes = double(canvas->image().sizeInBytes()) / 1024;
        times.scrollUndo = std::min(times.scrollUndo, timed([&] {
                                        editor.stack.undo();
                                        canvas->repaint();
                                    }));
        times.scrollRedo = std::min(times.scrollRedo, timed([&] {
                                        editor.stack.redo();
                                        canvas->repaint();
                                    }));
        // Not merged into the next run's scroll.
        editor.stack.push(new QUndoCommand(QStringLiteral("Mark")));
    }
    return times;
}

// Strokes and fills at random places of the large picture, each its own
// step: the memory they add against the rectangles they touched.
void memory(Palette &palette, int strokes, int fills)
{
    Editor editor(palette, QSize(8192, 8192));
    Canvas *canvas = editor.canvas();
    // Strokes of a few hundred pixels across.
    canvas->setZoomLevel(1);
    QRandomGenerator random(11);
    const auto somewhere = [&] {
        return QPoint(int(random.bounded(8192 - 1024)), int(random.bounded(8192 - 768)));
    };
    const QList<QPoint> points = strokePoints(canvas);
    const auto stroke = [&](QPoint at, int ink) {
        scrollTo(canvas, at);
        canvas->setInk(ink);
        send(canvas, QEvent::MouseButtonPress, points.first(), Qt::LeftButton);
        for (const QPoint point : points)
            send(canvas, QEvent::MouseMove, point, Qt::LeftButton);
        send(canvas, QEvent::MouseButtonRelease, points.last(), Qt::NoButton);
        return touched(canvas, points);
    };
    // The first stroke and its undo and redo settle what the view keeps for
    // editing; the history's share is what comes after.
    stroke(somewhere(), 2);
    editor.stack.undo();
    editor.stack.redo();
    const int stepsBefore = editor.stack.count();
    qint64 start = residentBytes();
    qint64 rectangles = 0;
    for (int k = 0; k < strokes; ++k) {
        const QRect area = stroke(somewhere(), 2 + k % 200);
        rectangles += qint64(area.width()) * area.height();
    }
    qint64 added = residentBytes() - start;
    const int strokeSteps = editor.stack.count() - stepsBefore;
    print("strokes_8192x8192_steps", strokeSteps, "steps");
    print("strokes_8192x8192_added", double(added) / 1024, "KiB");
    print("strokes_8192x8192_rectangles", double(rectangles) / 1024, "KiB");
    print("strokes_8192x8192_limit", double(2 * rectangles + 64 * 1024 * qint64(strokeSteps)) / 1024, "KiB");
    print("strokes_8192x8192_added_per_step", double(added) / 1024 / std::max(strokeSteps, 1), "KiB");

    canvas->setMode(Lumivex::Ui::Fill);
    start = residentBytes();
    rectangles = 0;
    for (int k = 0; k < fills; ++k) {
        // The middle of a grid cell; the cell, lines left out, is the region.
        const QPoint cell(1 + int(random.bounded(127)), 1 + int(random.bounded(127)));
        scrollTo(canvas, cell * 64 - QPoint(64, 64));
        const QPoint target = canvas->displayRect().topLeft()
                              + (cell * 64 + QPoint(32, 32) - canvas->scrollOffset()) * canvas->zoom();
        canvas->setInk(3 + k % 200);
        send(canvas, QEvent::MouseButtonPress, target, Qt::LeftButton);
        send(canvas, QEvent::MouseButtonRelease, target, Qt::NoButton);
        rectangles += 63 * 63;
    }
    added = residentBytes() - start;
    const int fillSteps = editor.stack.count() - stepsBefore - strokeSteps;
    canvas->setMode(Lumivex::Ui::Draw);
    print("fills_8192x8192_steps", fillSteps, "steps");
    print("fills_8192x8192_added", double(added) / 1024, "KiB");
    print("fills_8192x8192_rectangles", double(rectangles) / 1024, "KiB");
    print("fills_8192x8192_limit", double(2 * rectangles + 64 * 1024 * qint64(fillSteps)) / 1024, "KiB");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int strokes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const int fills = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;

    Palette palette;
    palette.setDefaultColours();

    for (const QSize size : {QSize(256, 192), QSize(8192, 8192)}) {
        Editor editor(palette, size);
        const StrokeTimes times = strokeTimes(editor, 5);
        const QByteArray name = QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
        print(("stroke_press_" + name).constData(), times.press, "ms");
        print(("stroke_point_" + name).constData(), times.point, "ms");
        print(("stroke_release_" + name).constData(), times.release, "ms");
        print(("stroke_undo_" + name).constData(), times.undo, "ms");
        print(("stroke_redo_" + name).constData(), times.redo, "ms");
        print(("scroll_" + name).constData(), times.scroll, "ms");
        print(("scroll_undo_" + name).constData(), times.scrollUndo, "ms");
        print(("scroll_redo_" + name).constData(), times.scrollRedo, "ms");
        print(("scroll_kept_" + name).constData(), times.scrollKept, "KiB");
        print(("scroll_picture_" + name).constData(), times.pictureBytes, "KiB");
    }
    memory(palette, strokes, fills);
    return 0;
}
