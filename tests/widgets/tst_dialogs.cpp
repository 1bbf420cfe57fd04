/*
 * Checks the behaviour of two dialog classes through their widgets alone. NameDialog stands in for
 * a DialogBase subclass with one field and one validation rule. The tests drive it by clicking
 * buttons found by their text, then read back the message label, the result code, the size and the
 * emitted signals. MessageDialog is checked for its default texts, its single-button warning mode,
 * its icons and how header, message and details are shown to the user. Each slot builds its own
 * dialog, so no state passes from one test to the next.
 */
#include "widgets/dialogbase.h"
#include "widgets/messagedialog.h"
#include "tests/testmain.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTextDocument>

namespace tst_dialogs {

namespace {

// A dialog as the create dialogs build it: one field, one rule, its own accepted signal.
class NameDialog : public DialogBase
{
    Q_OBJECT

public:
    // The title and one form row are set up front, so the layout test sees exactly one row before
    // it adds its own.
    NameDialog()
    {
        setTitle("Create a new Thing");
        addRow("Name", &_name);
    }

    // Runs when Ok is pressed: false keeps the dialog open with the message shown, and true lets
    // it close as accepted. The counter lets tests prove that Cancel, Escape and done() never
    // reach this method.
    bool validate() override
    {
        ++validations;
        if (_name.text().isEmpty()) {
            // An empty name fails before the signal is emitted, so a rejected click emits nothing.
            setMessage("Name is required");
            return false;
        }
        Q_EMIT accepted(_name.text());
        return true;
    }

    // Public so tests can set a name directly instead of simulating key presses.
    QLineEdit _name;
    int validations = 0;

Q_SIGNALS:
    void accepted(const QString &name);
};

// Finds a push button by its visible text and returns null when none matches, so callers that
// dereference the result rely on the button existing.
QPushButton *button(const QDialog &dialog, const QString &text)
{
    for (QPushButton *candidate : dialog.findChildren<QPushButton *>())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

// The message label starts hidden and empty, so it is matched either by the required-name text or
// by its red text colour.
QLabel *messageLabel(const QDialog &dialog)
{
    for (QLabel *label : dialog.findChildren<QLabel *>())
        if (label->text() == "Name is required" || label->palette().color(QPalette::WindowText) == QColor(0xcc, 0x33, 0x33))
            return label;
    return nullptr;
}

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layout();
    void okClosesOnlyWhenValid();
    void cancelSkipsValidation();
    void showingAgainClearsTheMessage();
    void messageFixesTheSize();
    void messageDialog();
    void warningShowsOneOkButton();
    void messageDialogIcons();
    void warningInformativeTextIsPlain();
    void warningWrapsTheMessageToFit();
    void outsideTextShownAsWritten_data();
    void outsideTextShownAsWritten();
};

// Pins the dialog's fixed appearance: its title, modality, 2-pixel margins and one form row, Ok as
// the default accept button beside Cancel, a button box at least 300 wide, and a hidden red
// message label.
void TestDialogs::layout()
{
    NameDialog dialog;
    QCOMPARE(dialog.windowTitle(), QString("Create a new Thing"));
    QVERIFY(dialog.isModal());
    QVERIFY(!dialog.isSizeGripEnabled());
    QCOMPARE(dialog.contentsMargins(), QMargins(2, 2, 2, 2));

    auto *form = dialog.findChild<QFormLayout *>();
    QVERIFY(form);
    QCOMPARE(form->rowCount(), 1);
    QCOMPARE(qobject_cast<QLabel *>(form->itemAt(0, QFormLayout::LabelRole)->widget())->text(),
             QString("Name"));
    // addRow also accepts a layout, which counts as a second form row.
    auto *extra = new QHBoxLayout;
    dialog.addRow("Size", extra);
    QCOMPARE(form->rowCount(), 2);

    QPushButton *ok = button(dialog, "Ok");
    QPushButton *cancel = button(dialog, "Cancel");
    QVERIFY(ok && cancel);
    QVERIFY(ok->isDefault());
    QVERIFY(!cancel->isDefault());
    auto *box = dialog.findChild<QDialogButtonBox *>();
    QCOMPARE(box->buttonRole(ok), QDialogButtonBox::AcceptRole);
    QCOMPARE(box->buttonRole(cancel), QDialogButtonBox::RejectRole);
    QVERIFY(box->minimumWidth() >= 300);

    QLabel *message = messageLabel(dialog);
    QVERIFY(message);
    QVERIFY(message->isHidden());
    // The colour is checked in every palette group, so the message stays red when the window is
    // inactive or disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        QCOMPARE(message->palette().color(group, QPalette::WindowText), QColor(0xcc, 0x33, 0x33));
}

void TestDialogs::okClosesOnlyWhenValid()
{
    NameDialog dialog;
    QSignalSpy values(&dialog, &NameDialog::accepted);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // The name is empty, so validation fails: the dialog stays visible, neither signal fires and
    // the message appears.
    button(dialog, "Ok")->click();
    QVERIFY(dialog.isVisible());
    QCOMPARE(values.count(), 0);
    QCOMPARE(finished.count(), 0);
    QLabel *message = messageLabel(dialog);
    QCOMPARE(message->text(), QString("Name is required"));
    QVERIFY(!message->isHidden());

    dialog._name.setText("Level 1");
    // Now validation passes, so the dialog closes as Accepted and emits the name and finished once
    // each; the counter reads 2 because both clicks ran validate.
    button(dialog, "Ok")->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(values.count(), 1);
    QCOMPARE(values.at(0).at(0).toString(), QString("Level 1"));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(dialog.validations, 2);
}

// Cancel, Escape and done() with a custom code all close the dialog without validating, even
// though the name is valid, and done(7) keeps 7 as the result.
void TestDialogs::cancelSkipsValidation()
{
    NameDialog dialog;
    QSignalSpy values(&dialog, &NameDialog::accepted);
    dialog._name.setText("valid");

    dialog.open();
    button(dialog, "Cancel")->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));

    dialog.open();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());

    dialog.open();
    dialog.done(7);
    QCOMPARE(dialog.result(), 7);
    QCOMPARE(dialog.validations, 0);
    QCOMPARE(values.count(), 0);
}

void TestDialogs::showingAgainClearsTheMessage()
{
    NameDialog dialog;
    dialog.open();
    // accept() with an empty name also goes through validation, which shows the message.
    dialog.accept();
    QLabel *message = messageLabel(dialog);
    QVERIFY(!message->isHidden());
    dialog.reject();

    // Reopening clears and hides the message and returns the dialog to its hint size, so an old
    // error is never shown on the next use.
    dialog.open();
    QVERIFY(message->text().isEmpty());
    QVERIFY(message->isHidden());
    QCOMPARE(dialog.size(), dialog.sizeHint());
}

void TestDialogs::messageFixesTheSize()
{
    NameDialog dialog;
    // A message sets both the minimum and the maximum size to the size hint, so the dialog cannot
    // be resized.
    dialog.setMessage("A much longer message that needs more room than the form does");
    QCOMPARE(dialog.minimumSize(), dialog.sizeHint());
    QCOMPARE(dialog.maximumSize(), dialog.sizeHint());
    const QSize withMessage = dialog.sizeHint();

    // An empty message hides the label, and the size stays fixed to the new, shorter hint.
    dialog.setMessage(QString());
    QVERIFY(messageLabel(dialog)->isHidden());
    QCOMPARE(dialog.maximumSize(), dialog.sizeHint());
    QVERIFY(dialog.sizeHint().height() < withMessage.height());
}

void TestDialogs::messageDialog()
{
    MessageDialog dialog;
    QVERIFY(dialog.isModal());
    QCOMPARE(dialog.minimumWidth(), 300);
    // Collects every label text, so the checks do not depend on the order of the labels.
    auto texts = [&dialog] {
        QStringList result;
        for (QLabel *label : dialog.findChildren<QLabel *>())
            result << label->text();
        return result;
    };
    QVERIFY(texts().contains("Message"));
    // The header is wrapped in an h2 element, while the message is kept exactly as given, markup
    // included, as the Tiles example shows.
    QVERIFY(texts().contains("<h2>Header</h2>"));
    auto *box = dialog.findChild<QDialogButtonBox *>();
    QCOMPARE(box->buttons().size(), 2);

    dialog.setHeader("Saved");
    dialog.setMessage("Tiles & <b>maps</b>");
    QVERIFY(texts().contains("<h2>Saved</h2>"));
    QVERIFY(texts().contains("Tiles & <b>maps</b>"));
}

void TestDialogs::warningShowsOneOkButton()
{
    QWidget window;
    window.show();
    MessageDialog dialog(&window);
    QSignalSpy finished(&dialog, &QDialog::finished);

    // Two warnings in a row reuse one dialog: the second replaces the first one's text, and
    // because the dialog has a parent it opens window-modal.
    dialog.warning("Warning!", "Could not write tileset/1.png");
    dialog.warning("Warning!", "The palette is still in use");
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.windowModality(), Qt::WindowModal);

    auto *box = dialog.findChild<QDialogButtonBox *>();
    const QList<QAbstractButton *> buttons = box->buttons();
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(buttons.at(0)->text(), QString("Ok"));
    QCOMPARE(box->buttonRole(buttons.at(0)), QDialogButtonBox::AcceptRole);

    bool found = false;
    for (QLabel *label : dialog.findChildren<QLabel *>())
        found |= label->text() == "The palette is still in use";
    QVERIFY(found);

    // The single Ok button accepts, so finished fires once with Accepted.
    buttons.at(0)->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
}

// The informative text carries file names and the system's words: never markup.
void TestDialogs::warningInformativeTextIsPlain()
{
    QWidget window;
    window.show();
    MessageDialog dialog(&window);
    // The details contain a tag inside a file path; a plain-text label shows the tag literally
    // instead of making "castle" bold.
    const QString details = "No such file or directory\nFile: /tmp/<b>castle</b>.lumivex";
    dialog.warning("Warning!", "Invalid project file", details);
    QLabel *shown = nullptr;
    for (QLabel *label : dialog.findChildren<QLabel *>())
        if (label->text() == details)
            shown = label;
    QVERIFY(shown);
    QVERIFY(shown->isVisible());
    QCOMPARE(shown->textFormat(), Qt::PlainText);

    // A later warning without details hides the details label.
    dialog.warning("Warning!", "The palette is still in use");
    QVERIFY(shown->isHidden());
}

// A long message over wide details gets the lines its shown width needs.
void TestDialogs::warningWrapsTheMessageToFit()
{
    QWidget window;
    window.show();
    MessageDialog dialog(&window);
    // Four repeats make the message far longer than one line, and three wide detail lines widen
    // the dialog, so the message has to wrap.
    const QString text = QString("Placed sprites and blocks were taken off their maps. ").repeated(4);
    const QString details =
        QString("Map \"Level\": the sprite at (64, 16) names a bank that does not exist\n").repeated(3);
    dialog.warning("Broken References", text, details);
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QLabel *message = nullptr;
    for (QLabel *label : dialog.findChildren<QLabel *>())
        if (label->text() == text)
            message = label;
    QVERIFY(message);
    // The label must be at least as tall as its wrapped text needs at the width it was given, or
    // lines would be clipped.
    QVERIFY2(message->height() >= message->heightForWidth(message->width()),
             qPrintable(QString("%1 for %2").arg(message->height()).arg(message->heightForWidth(message->width()))));
}

void TestDialogs::messageDialogIcons()
{
    MessageDialog dialog;
    QLabel *icon = nullptr;
    // The icon label is the first label with no text.
    for (QLabel *label : dialog.findChildren<QLabel *>())
        if (label->text().isEmpty() && !icon)
            icon = label;
    QVERIFY(icon);
    QVERIFY(!icon->pixmap().isNull());   // information

    // The expected warning image comes from the dialog's own style at 48 by 48, the size at which
    // the icon is compared.
    const QImage expected = dialog.style()
                                ->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, &dialog)
                                .pixmap(QSize(48, 48))
                                .toImage();
    // setIcon(2) shows the warning icon, an unknown value of 9 leaves the icon as it was, and 0
    // clears it.
    dialog.setIcon(2);
    QCOMPARE(icon->pixmap().toImage(), expected);
    dialog.setIcon(9);   // unknown: unchanged
    QCOMPARE(icon->pixmap().toImage(), expected);
    dialog.setIcon(0);
    QVERIFY(icon->pixmap().isNull());
}

// Each row holds characters that a rich text label would change: a tag in a path, an escaped
// entity, and italics in a heading.
void TestDialogs::outsideTextShownAsWritten_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("text");
    QTest::newRow("tag in a file name")
        << "Export failed" << "Could not export the image to /tmp/a<b>c.png: Permission denied";
    QTest::newRow("entity") << "Warning!" << "Could not write &lt;tiles&gt;.png";
    QTest::newRow("markup in the heading") << "Tile Set <i>In</i> Use" << "The tile set is still in use";
}

void TestDialogs::outsideTextShownAsWritten()
{
    QFETCH(QString, header);
    QFETCH(QString, text);
    QWidget window;
    window.show();
    MessageDialog dialog(&window);
    dialog.warning(header, text);

    // What the user reads: markup is rendered, plain text is shown as it is.
    QStringList shown;
    for (QLabel *label : dialog.findChildren<QLabel *>()) {
        // Rich labels, and auto labels whose text looks rich, are rendered through QTextDocument
        // as the user would read them. For example, the entity row would read as <tiles>.png in a
        // rich label, and the comparison would fail.
        const bool rich = label->textFormat() == Qt::RichText
            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        QTextDocument document;
        document.setHtml(label->text());
        shown << (rich ? document.toPlainText() : label->text());
    }
    // The header and the text must each appear, exactly as written, in some label.
    QVERIFY2(shown.contains(header), qPrintable(shown.join(" | ")));
    QVERIFY2(shown.contains(text), qPrintable(shown.join(" | ")));
}

LUMIVEX_TEST_MAIN(TestDialogs)

} // namespace tst_dialogs

#include "tst_dialogs.moc"
