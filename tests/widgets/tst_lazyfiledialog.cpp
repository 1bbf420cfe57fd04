#include "widgets/lazyfiledialog.h"

#include "tests/testmain.h"

#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

namespace tst_lazyfiledialog {

namespace {

QFileDialog *makeDialog()
{
    auto *dialog = new QFileDialog;
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setNameFilters({QStringLiteral("Pictures (*.png)"), QStringLiteral("Sprites (*.spr)"),
                            QStringLiteral("All files (*)")});
    return dialog;
}

// Opens the dialog, lets `choose` act as the user, then closes it and lets
// the event loop throw it away.
template <typename Choose>
void openAndClose(LazyFileDialog &holder, Choose choose)
{
    QFileDialog *dialog = holder.get();
    dialog->open();
    choose(dialog);
    dialog->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!holder.isBuilt());
}

} // namespace

class TestLazyFileDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reopensWhereItWasLeft();
};

// Each dialog keeps its own folder and filter, although Qt's saved state
// carries the folder any file dialog visited last.
void TestLazyFileDialog::reopensWhereItWasLeft()
{
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("sprites")));
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("maps")));
    const QString sprites = QDir(root.filePath(QStringLiteral("sprites"))).canonicalPath();
    const QString maps = QDir(root.filePath(QStringLiteral("maps"))).canonicalPath();

    LazyFileDialog spriteDialog(makeDialog);
    LazyFileDialog mapDialog(makeDialog);
    openAndClose(spriteDialog, [&](QFileDialog *dialog) {
        dialog->setDirectory(sprites);
        dialog->selectNameFilter(QStringLiteral("Sprites (*.spr)"));
    });
    openAndClose(mapDialog, [&](QFileDialog *dialog) {
        dialog->setDirectory(maps);
        dialog->selectNameFilter(QStringLiteral("All files (*)"));
    });

    QFileDialog *again = spriteDialog.get();
    QCOMPARE(QDir(again->directory()).canonicalPath(), sprites);
    QCOMPARE(again->selectedNameFilter(), QStringLiteral("Sprites (*.spr)"));
    QFileDialog *other = mapDialog.get();
    QCOMPARE(QDir(other->directory()).canonicalPath(), maps);
    QCOMPARE(other->selectedNameFilter(), QStringLiteral("All files (*)"));
}

LUMIVEX_TEST_MAIN(TestLazyFileDialog)

} // namespace tst_lazyfiledialog

#include "tst_lazyfiledialog.moc"
