#include "tests/testmain.h"

#include <QApplication>
#include <QByteArray>
#include <QTest>

#include <cstdio>
#include <map>
#include <vector>

namespace {

std::map<QByteArray, TestMain::Factory> &registry()
{
    static std::map<QByteArray, TestMain::Factory> tests;
    return tests;
}

} // namespace

bool TestMain::add(const char *name, Factory factory)
{
    return registry().emplace(name, factory).second;
}

// usage: <executable> TestClass [Qt Test options and functions]
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);

    const auto found = argc > 1 ? registry().find(argv[1]) : registry().end();
    if (found == registry().end()) {
        std::fprintf(stderr, "usage: %s TestClass [Qt Test options]\ntest classes:\n", argv[0]);
        for (const auto &[name, factory] : registry())
            std::fprintf(stderr, "  %s\n", name.constData());
        return 2;
    }
    const std::unique_ptr<QObject> test = found->second();
    // Qt Test sees the program name and whatever follows the class name.
    std::vector<char *> arguments{argv[0]};
    arguments.insert(arguments.end(), argv + 2, argv + argc);
    return QTest::qExec(test.get(), int(arguments.size()), arguments.data());
}
