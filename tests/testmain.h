#pragma once

// The tests of one folder share one executable: each test class registers
// itself here, and the first argument names the class to run. The files of a
// folder are compiled a few at a time into one unit, so each test file keeps
// its code in a namespace named after the file (tst_name), and its .moc
// include stays after that namespace closes.

#include <QObject>
#include <QSize>

#include <memory>

namespace TestMain {

using Factory = std::unique_ptr<QObject> (*)();

// The screen a class runs on under the offscreen platform, unless the
// platform is given a screen configuration of its own: one where the main
// window's default size fits with its frame.
inline constexpr QSize DefaultScreen(1280, 1024);

bool add(const char *name, Factory factory, QSize screen = DefaultScreen);

} // namespace TestMain

#define LUMIVEX_TEST_MAIN(TestClass)                                                      \
    [[maybe_unused]] static const bool lumivexTestRegistered##TestClass = TestMain::add( \
        #TestClass, [] { return std::unique_ptr<QObject>(new TestClass); });

// The same for a class that needs a screen of another size.
#define LUMIVEX_TEST_MAIN_ON_SCREEN(TestClass, width, height)                             \
    [[maybe_unused]] static const bool lumivexTestRegistered##TestClass = TestMain::add( \
        #TestClass, [] { return std::unique_ptr<QObject>(new TestClass); }, QSize(width, height));
