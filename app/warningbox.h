#pragma once

#include <QString>

#include <functional>

class QMessageBox;
class QWidget;

// How a menu or an action tells the user that an export or import failed.
// Tests replace it, since nobody answers a box there.
using WarningBox = std::function<void(const QString &title, const QString &text)>;

// A warning box with a single Ok button, opened without blocking; it deletes
// itself when answered. The text may carry a file name, so it is never markup.
// Whatever follows its first line is shown as the box's informative text.
void openWarningBox(QWidget *parent, const QString &title, const QString &text);

// The toolkit shows informative text as markup when it looks like some, and a
// file name may; this keeps it plain.
void setPlainInformativeText(QMessageBox *box, const QString &text);

// The default of every holder: a box without a parent.
WarningBox defaultWarningBox();
