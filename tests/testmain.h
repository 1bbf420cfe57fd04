#pragma once

// The tests of one folder share one executable: each test class registers
// itself here, and the first argument names the class to run. The files of a
// folder are compiled a few at a time into one unit, so each test file keeps
// its code in a namespace named after the file (tst_name), and its .moc
// include stays after that namespace closes.

#include <QObject>

#include <memory>

namespace TestMain {

using Factory = std::unique_ptr<QObject> (*)();

bool add(const char *name, Factory factory);

} // namespace TestMain

#define LUMIVEX_TEST_MAIN(TestClass)                                                      \
    [[maybe_unused]] static const bool lumivexTestRegistered##TestClass = TestMain::add( \
        #TestClass, [] { return std::unique_ptr<QObject>(new TestClass); });
