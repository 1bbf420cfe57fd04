// Drawing costs on a 640x256 Layer 2 image: flood fills, a 1000-point stroke
// through the canvas, and repaints of a 1280x800 canvas at several zooms.
// Then an 8192x8192 image beside a 256x192 one: opening its tab with the first
// paint against a copy of its pixels into fresh memory, and repaints, strokes
// and a line's preview at the same zoom on both (CPU time, least of the runs).

#include "benchclock.h"

#include "editors/pixel/canvas.h"
#include "editors/pixel/imageeditorview.h"
#include "editors/pixel/layer2image.h"

#include "model/image.h"
#include "model/palette.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

namespace {

const QSize ImageSize(640, 256);

void print(const char *name, double value, const char *unit)
{
    std::printf("%s: %.3f %s\n", name, value, unit);
    std::fflush(stdout);
}

// The median of several runs, in milliseconds.
double median(int runs, const std::function<void()> &prepare, const std::function<void()> &work)
{
    QList<double> times;
    for (int k = 0; k < runs; ++k) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        times.append(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

QImage noise(quint32 seed)
{
    Layer2Image layer(ImageSize);
    QRandomGenerator random(seed);
    for (int y = 0; y < ImageSize.height(); ++y)
        for (int x = 0; x < ImageSize.width(); ++x)
            layer.setPixel(QPoint(x, y), int(random.bounded(256)));
    return layer.image();
}

void fills()
{
    Layer2Image layer(ImageSize);
    int index = 0;
    print("fill_640x256_blank", median(21, [&] { layer.fillRect(layer.rect(), index); },
                                       [&] { layer.floodFill(QPoint(320, 128), ++index & 0xff); }),
          "ms");

    // One-pixel corridors winding through the whole image.
    Layer2Image maze(ImageSize);
    for (int y = 1; y < ImageSize.height(); y += 2)
        maze.drawLine(y % 4 == 1 ? 0 : 1, y, y % 4 == 1 ? ImageSize.width() - 2 : ImageSize.width() - 1, y);
    const QImage corridors = maze.image();
    print("fill_640x256_maze", median(21, [&] { maze.setImage(corridors); },
                                      [&] { maze.floodFill(QPoint(0, 0), 9); }),
          "ms");

    // Many small regions: only one of them is filled.
    const QImage random = noise(3);
    print("fill_640x256_noise", median(21, [&] { layer.setImage(random); },
                                       [&] { layer.floodFill(QPoint(320, 128), 255 - random.pixelIndex(320, 128)); }),
          "ms");
}

void send(Canvas &canvas, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, canvas.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &event);
}

void stroke(Canvas &canvas)
{
    canvas.setZoomLevel(2);
    const QImage start = canvas.image();
    // A spiral of 1000 points, each on a new pixel; every move repaints at once.
    QList<QPoint> points;
    for (int k = 0; k < 1000; ++k) {
        const double angle = k * 0.05;
        const double radius = 20 + k * 0.2;
        points.append(canvas.displayRect().center()
                      + QPoint(int(radius * 2 * std::cos(angle)), int(radius * std::sin(angle))));
    }
    print("stroke_1000_points", median(9, [&] { canvas.setImage(start); }, [&] {
              send(canvas, QEvent::MouseButtonPress, points.first(), Qt::LeftButton);
              for (const QPoint point : points)
                  send(canvas, QEvent::MouseMove, point, Qt::LeftButton);
              send(canvas, QEvent::MouseButtonRelease, points.last(), Qt::NoButton);
          }),
          "ms");
    print("stroke_1000_points_painted", median(5, [&] { canvas.setImage(start); }, [&] {
              send(canvas, QEvent::MouseButtonPress, points.first(), Qt::LeftButton);
              for (const QPoint point : points) {
                  send(canvas, QEvent::MouseMove, point, Qt::LeftButton);
                  canvas.repaint();
              }
              send(canvas, QEvent::MouseButtonRelease, points.last(), Qt::NoButton);
          }),
          "ms");
}

void repaints(Canvas &canvas)
{
    struct Overlay
    {
        const char *suffix;
        bool gridLines;
        bool checkerboard;
    };
    const Overlay overlays[] = {{"", false, false}, {"_gridlines", true, false}, {"_checker", false, true},
                                {"_both", true, true}};
    for (const int zoom : {1, 4, 16}) {
        canvas.setZoomLevel(zoom);
        for (const Overlay &overlay : overlays) {
            canvas.setGridLinesVisible(overlay.gridLines);
            canvas.setMode(Lumivex::Ui::Grid, overlay.checkerboard);
            char name[64];
            std::snprintf(name, sizeof name, "repaint_640x256_zoom%d%s", zoom, overlay.suffix);
            print(name, median(31, [] {}, [&] { canvas.repaint(); }), "ms");
        }
    }
    canvas.setGridLinesVisible(false);
    canvas.setMode(Lumivex::Ui::Grid, false);
}

// The least CPU time of several runs, in milliseconds.
double leastCpu(int runs, const std::function<void()> &prepare, const std::function<void()> &work)
{
    double least = 1e30;
    for (int k = 0; k < runs; ++k) {
        prepare();
        const double start = cpuNow();
        work();
        least = std::min(least, cpuNow() - start);
    }
    return least;
}

QImage picture(QSize size, quint32 seed)
{
    QImage image(size, QImage::Format_Indexed8);
    image.setColorTable(QList<QRgb>(256, qRgb(0, 0, 0)));
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < size.width() / 4; ++x)
            line[x] = random.generate();
    }
    return image;
}

// Opening the tab of the image as the tab view does, with its first paint.
double openTab(Palette &palette, const QImage &pixels)
{
    Image image(Lumivex::Layer2_256x192);
    image.setPalette(&palette);
    image.setImage(pixels);
    std::unique_ptr<ImageEditor::View> view;
    return leastCpu(5, [&] { view.reset(); }, [&] {
        view = std::make_unique<ImageEditor::View>();
        view->resize(1024, 768);
        view->setPalette(image.palette());
        view->setImage(image.image());
        view->show();
        view->repaint();
    });
}

// Per point: a 60-point spiral freehand stroke, or a line dragged through the
// same points, each move painted at once. The whole stroke, and its moves with
// their paints alone: the press and the release keep and compare what the
// stroke changes for the undo step.
struct StrokeCost
{
    double whole = 1e30;
    double moves = 1e30;
};

StrokeCost strokePerPoint(Canvas &canvas, Lumivex::Ui::ToolButton tool, const QImage &start)
{
    canvas.setMode(tool);
    QList<QPoint> points;
    for (int k = 0; k < 60; ++k) {
        const double angle = k * 0.2;
        const double radius = 10 + 3 * k;
        points.append(canvas.displayRect().center()
                      + QPoint(int(radius * 1.5 * std::cos(angle)), int(radius * std::sin(angle))));
    }
    StrokeCost cost;
    for (int run = 0; run < 3; ++run) {
        canvas.setImage(start);
        // The canvas makes its copy for editing once the new picture shows,
        // not at the press.
        QApplication::processEvents();
        const double begin = cpuNow();
        send(canvas, QEvent::MouseButtonPress, points.first(), Qt::LeftButton);
        double moves = 0;
        for (const QPoint point : points) {
            const double move = cpuNow();
            send(canvas, QEvent::MouseMove, point, Qt::LeftButton);
            canvas.repaint();
            moves += cpuNow() - move;
        }
        send(canvas, QEvent::MouseButtonRelease, points.last(), Qt::NoButton);
        cost.whole = std::min(cost.whole, (cpuNow() - begin) / double(points.size()));
        cost.moves = std::min(cost.moves, moves / double(points.size()));
    }
    canvas.setMode(Lumivex::Ui::Draw);
    return cost;
}

void largeImage(Palette &palette)
{
    const QImage large = picture(QSize(8192, 8192), 7);
    const QImage small = picture(QSize(256, 192), 7);
    print("copy_8192x8192_fresh", leastCpu(5, [] {}, [&] {
              const QImage copy = large.copy();
              if (copy.isNull())
                  std::printf("error: no copy\n");
          }),
          "ms");
    print("open_tab_8192x8192", openTab(palette, large), "ms");
    print("open_tab_256x192", openTab(palette, small), "ms");

    for (const int zoom : {4, 16}) {
        for (const QImage *image : {&large, &small}) {
            Canvas canvas(image->size());
            canvas.setPalette(&palette);
            canvas.setImage(*image);
            canvas.resize(1024, 768);
            canvas.setZoomLevel(zoom);
            canvas.show();
            // Somewhere in the middle of the large one.
            canvas.setHorizontalPosition(image->width() / 2);
            canvas.setVerticalPosition(image->height() / 2);
            QApplication::processEvents();
            char name[64];
            const QByteArray size = QByteArray::number(image->width()) + 'x' + QByteArray::number(image->height());
            std::snprintf(name, sizeof name, "repaint_%s_zoom%d", size.constData(), zoom);
            print(name, leastCpu(31, [] {}, [&] { canvas.repaint(); }), "ms");
            for (const auto &[kind, tool] : {std::pair("stroke", Lumivex::Ui::Draw), std::pair("line_drag", Lumivex::Ui::Line)}) {
                const StrokeCost cost = strokePerPoint(canvas, tool, *image);
                std::snprintf(name, sizeof name, "%s_%s_zoom%d_per_point", kind, size.constData(), zoom);
                print(name, cost.whole, "ms");
                std::snprintf(name, sizeof name, "%s_%s_zoom%d_move_repaint", kind, size.constData(), zoom);
                print(name, cost.moves, "ms");
            }
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    fills();

    Palette palette;
    palette.setDefaultColours();
    Canvas canvas(ImageSize);
    canvas.setPalette(&palette);
    canvas.setImage(noise(5));
    canvas.resize(1280, 800);
    canvas.show();
    QApplication::processEvents();

    repaints(canvas);
    stroke(canvas);
    largeImage(palette);
    return 0;
}
