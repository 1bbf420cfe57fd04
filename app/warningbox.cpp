#include "warningbox.h"

#include <QLabel>
#include <QMessageBox>

#include <algorithm>

void setPlainInformativeText(QMessageBox *box, const QString &text)
{
    box->setInformativeText(text);
    auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    if (!label)
        return;
    label->setTextFormat(Qt::PlainText);
    // The box takes the width of its short heading and wraps the rest word by
    // word; a line such as a file's path reads better whole, up to a limit.
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
    label->setMinimumWidth(std::min(widest + 1, 560));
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
