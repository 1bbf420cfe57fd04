#include "app/mainwindow.h"

#include "temporaryhome.h"
#include "tests/testmain.h"

#include <QScreen>
#include <QStatusBar>
#include <QTest>

namespace tst_smallscreen {

// The main window on a screen of 1024 x 768, the size the window asks for
// without its frame.
class TestSmallScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void windowFitsTheScreen();
};

void TestSmallScreen::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Lumivex"));
}

// The window, frame included, lies on the screen's available area, so the
// status bar and every message in it can be seen; it takes all the room there is.
void TestSmallScreen::windowFitsTheScreen()
{
    TemporaryHome home;
    MainWindow window;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect available = window.screen()->availableGeometry();
    QCOMPARE(available.size(), QSize(1024, 768));
    const QRect frame = window.frameGeometry();
    QVERIFY2(frame.size() != window.size(), "the platform gives the window no frame");
    QVERIFY2(available.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                       .arg(frame.x())
                                                       .arg(frame.y())
                                                       .arg(frame.width())
                                                       .arg(frame.height())));
    QStatusBar *status = window.statusBar();
    QVERIFY(status->isVisible());
    QVERIFY(available.contains(QRect(status->mapToGlobal(QPoint(0, 0)), status->size())));
    QCOMPARE(frame.size(), available.size());
}

LUMIVEX_TEST_MAIN_ON_SCREEN(TestSmallScreen, 1024, 768)

} // namespace tst_smallscreen

#include "tst_smallscreen.moc"
