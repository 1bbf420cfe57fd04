// Drawing costs on a 640x256 Layer 2 image: flood fills, a 1000-point stroke
// through the canvas, and repaints of a 1280x800 canvas at several zooms.

#include "editors/pixel/canvas.h"
#include "editors/pixel/layer2image.h"

#include "model/palette.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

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
    return 0;
}
