#pragma once

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

// The program's logo, name and version, and one line of update status. The
// box only asks for update checks; the shell runs them and reports back
// through setUpdateStatus.
class About final : public QDialog
{
    Q_OBJECT

public:
    explicit About(QWidget *parent = nullptr);

    // 0 checking, 1 up to date, 2 update available (version), 3 server not
    // reached, 4 feed not readable; other values leave the line as it is.
    void setUpdateStatus(int status, const QString &version);

Q_SIGNALS:
    // On every showing and every click of "Check for Updates".
    void checkForUpdates();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QDialogButtonBox _buttons;
    QPushButton _ok;
    QPushButton _checkForUpdates;
    QLabel _status;
};
