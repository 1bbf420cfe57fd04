#include "warningbox.h"

#include <QLabel>
#include <QMessageBox>

void setPlainInformativeText(QMessageBox *box, const QString &text)
{
    box->setInformativeText(text);
    if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
}

void openWarningBox(QWidget *parent, const QString &title, const QString &text)
{
    // A second line is the detail, such as the file and why it could not be read.
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    auto *box = new QMessageBox(QMessageBox::Warning, title, text.left(lineEnd), QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    if (lineEnd >= 0)
        setPlainInformativeText(box, text.mid(lineEnd + 1));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

WarningBox defaultWarningBox()
{
    return [](const QString &title, const QString &text) { openWarningBox(nullptr, title, text); };
}
