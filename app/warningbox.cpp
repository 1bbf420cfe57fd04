#include "warningbox.h"

#include <QMessageBox>

void openWarningBox(QWidget *parent, const QString &title, const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

WarningBox defaultWarningBox()
{
    return [](const QString &title, const QString &text) { openWarningBox(nullptr, title, text); };
}
