/*
 * A modal dialog frame with a centred heading, a form of labelled rows, a hidden red message line
 * and Ok/Cancel buttons. Subclasses add rows and implement validate(). Closing with Accepted goes
 * through done(), which keeps the dialog open while validate() fails; the message is cleared and
 * the size refitted each time the dialog is shown.
 */
#include "dialogbase.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

DialogBase::DialogBase(QWidget *parent)
    : QDialog(parent)
    , _message(new QLabel(this))
    , _form(new QFormLayout())
    , _header(new QLabel(this))
{
    setModal(true);
    setSizeGripEnabled(false);

    auto *ok = new QPushButton("Ok");
    auto *cancel = new QPushButton("Cancel");
    auto *buttons = new QDialogButtonBox(Qt::Horizontal);

    _message->setAlignment(Qt::AlignCenter);
    QPalette messagePalette = _message->palette();
    // Red text marks the message line as an error. It stays hidden until setMessage gives it text.
    messagePalette.setBrush(QPalette::WindowText, QBrush(QColor(0xcc, 0x33, 0x33)));
    _message->setPalette(messagePalette);
    _message->setVisible(false);

    QFont headerFont = _header->font();
    // A font set in pixels reports no point size, so the heading is enlarged by one and a half in
    // whichever unit the font uses.
    if (headerFont.pointSizeF() > 0)
        headerFont.setPointSizeF(headerFont.pointSizeF() * 1.5);
    else
        headerFont.setPixelSize(qRound(headerFont.pixelSize() * 1.5));
    _header->setFont(headerFont);
    _header->setAlignment(Qt::AlignCenter);

    _form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    _form->setLabelAlignment(Qt::AlignRight);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(_header, 1, Qt::AlignCenter);
    // The form takes nearly all the spare height, while the heading, message and buttons keep
    // their natural size.
    layout->addLayout(_form, 100);
    layout->addWidget(_message, 0);
    layout->addWidget(buttons, 1);

    buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    buttons->setMinimumWidth(300);
    // As the default button, Ok is pressed by Enter, so the Enter key also goes through validation
    // in done().
    ok->setDefault(true);
    cancel->setDefault(false);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    setContentsMargins(2, 2, 2, 2);
}

void DialogBase::setTitle(const QString &title)
{
    setWindowTitle(title);
    if (_header)
        _header->setText(title);
}

void DialogBase::addRow(const QString &label, QWidget *field)
{
    if (_form)
        _form->addRow(label, field);
}

void DialogBase::addRow(const QString &label, QLayout *field)
{
    if (_form)
        _form->addRow(label, field);
}

void DialogBase::setMessage(const QString &message)
{
    if (_message) {
        _message->setText(message);
        _message->setVisible(!message.isEmpty());
    }
    // The dialog is refitted each time, so showing or hiding the message line grows or shrinks it
    // instead of leaving blank space.
    setFixedSize(sizeHint());
}

void DialogBase::done(int result)
{
    // A failed validation returns without closing, and the message set by validate() stays
    // visible. Cancel and other results close the dialog without validating.
    if (result == QDialog::Accepted && !validate())
        return;
    QDialog::done(result);
}

void DialogBase::showEvent(QShowEvent *)
{
    // Each showing starts without the previous message, and this also fixes the dialog's size
    // before it appears.
    setMessage(QString());
}

void DialogBase::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x20, 0x20, 0x20), 0.5));
    painter.setBrush(Qt::NoBrush);
    // Draws a thin dark border around the whole dialog.
    painter.drawRect(QRectF(0, 0, width(), height()));
}
