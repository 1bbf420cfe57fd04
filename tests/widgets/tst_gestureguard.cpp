#include "widgets/gestureguard.h"

#include "tests/testmain.h"

#include <QAction>
#include <QTest>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QWidget>

namespace tst_gestureguard {

namespace {

// A window whose Undo and Redo are window shortcuts, as the Edit menu's are,
// over a stack with one step done and one undone.
struct UndoWindow
{
    QWidget window;
    QWidget *surface = new QWidget;
    QWidget *elsewhere = new QWidget;
    QUndoStack stack;

    UndoWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(surface);
        layout->addWidget(elsewhere);
        surface->setFocusPolicy(Qt::StrongFocus);
        QAction *undo = stack.createUndoAction(&window);
        undo->setShortcut(QKeySequence::Undo);
        QAction *redo = stack.createRedoAction(&window);
        redo->setShortcut(QKeySequence::Redo);
        window.addActions({undo, redo});
        stack.push(new QUndoCommand(QStringLiteral("First")));
        stack.push(new QUndoCommand(QStringLiteral("Second")));
        stack.undo();
        window.resize(200, 200);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        surface->setFocus();
    }

    // Index after each key: undo, then redo.
    QList<int> pressKeys()
    {
        QList<int> indices;
        for (QKeySequence::StandardKey key : {QKeySequence::Undo, QKeySequence::Redo}) {
            QTest::keySequence(surface, QKeySequence(key));
            indices << stack.index();
        }
        return indices;
    }
};

} // namespace

class TestGestureGuard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keysWaitForTheLastButton();
};

void TestGestureGuard::keysWaitForTheLastButton()
{
    UndoWindow w;
    QCOMPARE(w.pressKeys(), QList<int>({0, 1}));

    GestureGuard guard;
    QTest::mousePress(w.surface, Qt::LeftButton);
    guard.arm();
    QCOMPARE(w.pressKeys(), QList<int>({1, 1}));

    // A second button let go while the first is held ends nothing.
    QTest::mousePress(w.surface, Qt::RightButton);
    QTest::mouseRelease(w.surface, Qt::RightButton);
    QCOMPARE(w.pressKeys(), QList<int>({1, 1}));
    QVERIFY(guard.isArmed());

    // The last release counts wherever it goes, as into a context menu the press opened.
    QTest::mouseRelease(w.elsewhere, Qt::LeftButton);
    QVERIFY(!guard.isArmed());
    QCOMPARE(w.pressKeys(), QList<int>({0, 1}));
}

LUMIVEX_TEST_MAIN(TestGestureGuard)

} // namespace tst_gestureguard

#include "tst_gestureguard.moc"
