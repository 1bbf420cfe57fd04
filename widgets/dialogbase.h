#pragma once

#include <QDialog>
#include <QPointer>

class QFormLayout;
class QLabel;
class QLayout;

// Frame of every create, import and export dialog: a heading, a form, a red
// message line and Ok/Cancel. Ok closes the dialog only when validate() passes.
class DialogBase : public QDialog
{
    Q_OBJECT

public:
    explicit DialogBase(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void addRow(const QString &label, QWidget *field);
    void addRow(const QString &label, QLayout *field);
    // Shows the text under the form, or hides the line when it is empty, and
    // fixes the dialog to its new size hint.
    void setMessage(const QString &message);

    // Sets a message and returns false when the values are not acceptable; else
    // emits the dialog's own accepted signal with the values and returns true.
    virtual bool validate() = 0;

    void done(int result) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QPointer<QLabel> _message;
    QPointer<QFormLayout> _form;
    QPointer<QLabel> _header;
};
