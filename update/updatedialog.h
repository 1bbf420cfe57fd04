#pragma once

#include "updatechecker.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

// Offers a newer release: its notes and downloads pages, skipping it for good,
// or deciding later. Every text and address in it comes from the feed.
class UpdateDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit UpdateDialog(QWidget *parent = nullptr);

    // Fills the dialog; the caller opens it.
    void setRelease(const Update::Release &release, const QString &currentVersion, const QString &buildDate);

Q_SIGNALS:
    void skipVersion(QString version);

private:
    void openLink(const QString &text);

    Update::Release _release;
    QLabel _heading;
    QLabel _detail;
    QPushButton _releaseNotes;
    QPushButton _download;
    QPushButton _skip;
    QPushButton _later;
};
