#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMenu>
#include <QPair>
#include <QString>
#include <QStringList>

// Shared by the menu tests: what the menus would show in a warning box, and
// choosing a file in a menu's file dialog as the user would.

struct Warnings {
    QStringList shown;

    // "title: text" for each warning, in order.
    auto box()
    {
        return [this](const QString &title, const QString &text) { shown << title + QStringLiteral(": ") + text; };
    }
};

// Also runs what the choice starts once the dialog has finished.
inline void chooseFile(QFileDialog *dialog, const QString &path)
{
    // Saving over a file would ask first, which nobody answers here.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->selectFile(path);
    static_cast<QDialog *>(dialog)->accept();
    QCoreApplication::sendPostedEvents();
}

inline QStringList entryTexts(const QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            texts << QStringLiteral("|");
        else if (action->isVisible())
            texts << action->text() + (action->isEnabled() ? QString() : QStringLiteral("(off)"));
    }
    return texts;
}
