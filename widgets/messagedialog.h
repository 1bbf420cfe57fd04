#pragma once

#include <QDialog>
#include <QPointer>

class QDialogButtonBox;
class QLabel;

// A modal message with an icon, a heading and an "Ok" button.
class MessageDialog : public QDialog
{
    Q_OBJECT

public:
    explicit MessageDialog(QWidget *parent = nullptr);

    // 0 none, 1 information, 2 warning, 3 critical, 4 question; others change nothing.
    void setIcon(int type);
    // Shown as a level-2 heading. Header and message are plain text: a "<"
    // in a file name shows as itself.
    void setHeader(const QString &header);
    void setMessage(const QString &message);
    // Shown under the message, always as plain text since it may hold file
    // names and the system's words; hidden while empty.
    void setInformativeText(const QString &text);
    // Opens the dialog window-modal without blocking, with a single "Ok" button
    // and the informative text given (none by default).
    void warning(const QString &header, const QString &text, const QString &informative = QString());

private:
    QPointer<QLabel> _icon;
    QPointer<QLabel> _message;
    QPointer<QDialogButtonBox> _buttons;
    QPointer<QLabel> _header;
    QPointer<QLabel> _informative;
};
