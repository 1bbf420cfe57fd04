#include "tests/testmain.h"

#include <QApplication>
#include <QByteArray>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <map>
#include <vector>

namespace {

struct Registration
{
    TestMain::Factory factory;
    QSize screen;
};

std::map<QByteArray, Registration> &registry()
{
    static std::map<QByteArray, Registration> tests;
    return tests;
}

// Gives the offscreen platform one screen of that size, written to file; a
// platform named with options of its own is left as it is. Its own default
// screen is smaller than the main window.
void useScreen(QSize screen, QTemporaryFile &file)
{
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen" || !file.open())
        return;
    file.write(QStringLiteral(R"({"screens": [{"name": "Test", "x": 0, "y": 0, "width": %1, "height": %2}]})")
                   .arg(screen.width())
                   .arg(screen.height())
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + file.fileName().toLocal8Bit());
}

} // namespace

bool TestMain::add(const char *name, Factory factory, QSize screen)
{
    return registry().emplace(name, Registration{factory, screen}).second;
}

// usage: <executable> TestClass [Qt Test options and functions]
int main(int argc, char *argv[])
{
    const auto found = argc > 1 ? registry().find(argv[1]) : registry().end();
    QTemporaryFile screenFile;
    if (found != registry().end())
        useScreen(found->second.screen, screenFile);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);

    if (found == registry().end()) {
        std::fprintf(stderr, "usage: %s TestClass [Qt Test options]\ntest classes:\n", argv[0]);
        for (const auto &entry : registry())
            std::fprintf(stderr, "  %s\n", entry.first.constData());
        return 2;
    }
    const std::unique_ptr<QObject> test = found->second.factory();
    // Qt Test sees the program name and whatever follows the class name.
    std::vector<char *> arguments{argv[0]};
    arguments.insert(arguments.end(), argv + 2, argv + argc);
    return QTest::qExec(test.get(), int(arguments.size()), arguments.data());
}
