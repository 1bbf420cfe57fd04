#pragma once

#include <QString>

#include <functional>

class QWidget;

// How a menu or an action tells the user that an export or import failed.
// Tests replace it, since nobody answers a box there.
using WarningBox = std::function<void(const QString &title, const QString &text)>;

// A warning box with a single Ok button, opened without blocking; it deletes
// itself when answered. The text may carry a file name, so it is never markup.
void openWarningBox(QWidget *parent, const QString &title, const QString &text);

// The default of every holder: a box without a parent.
WarningBox defaultWarningBox();
