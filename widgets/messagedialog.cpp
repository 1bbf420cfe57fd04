/*
 * A modal dialog with an icon beside a header, a message and an optional informative text, all
 * above a button box. Each setter fills one part. warning sets them all, leaves a single Ok button
 * and opens the dialog without waiting. The header is escaped into an HTML heading, while the
 * other two labels show plain text.
 */
#include "messagedialog.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

MessageDialog::MessageDialog(QWidget *parent)
    : QDialog(parent)
    , _icon(new QLabel(this))
    , _message(new QLabel("Message", this))
    , _buttons(new QDialogButtonBox(this))
    , _header(new QLabel("<h2>Header</h2>", this))
    , _informative(new QLabel(this))
{
    setModal(true);
    setContentsMargins(5, 10, 5, 5);
    setMinimumWidth(300);

    // This is the default pair of buttons; warning replaces it with Ok alone.
    _buttons->addButton("Ok", QDialogButtonBox::AcceptRole);
    _buttons->addButton("Cancel", QDialogButtonBox::RejectRole);

    _icon->setContentsMargins(5, 5, 5, 5);
    // The message carries outside text (file names, error strings): never read as markup.
    _message->setTextFormat(Qt::PlainText);
    _message->setMaximumWidth(300);
    _message->setWordWrap(true);
    _message->setContentsMargins(0, 5, 0, 10);
    _informative->setTextFormat(Qt::PlainText);
    _informative->setWordWrap(true);
    _informative->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _informative->setContentsMargins(0, 0, 0, 10);
    // The label stays hidden until setInformativeText gets a non-empty text.
    _informative->hide();

    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout();
    auto *text = new QVBoxLayout();
    for (QBoxLayout *box : {static_cast<QBoxLayout *>(layout), static_cast<QBoxLayout *>(row),
                            static_cast<QBoxLayout *>(text)}) {
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(1);
    }
    layout->addLayout(row, 0);
    layout->addWidget(_buttons, 0);
    row->addWidget(_icon, 0, Qt::AlignHCenter);
    // The text column takes the row's spare width, and the icon takes only its own.
    row->addLayout(text, 10);
    text->addWidget(_header, 0, Qt::AlignTop);
    text->addWidget(_message, 0, Qt::AlignTop);
    text->addWidget(_informative, 0, Qt::AlignTop);

    setIcon(1);

    connect(_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void MessageDialog::setIcon(int type)
{
    QStyle::StandardPixmap standard;
    switch (type) {
    case 0:
        _icon->setPixmap(QPixmap());
        return;
    case 1:
        standard = QStyle::SP_MessageBoxInformation;
        break;
    case 2:
        standard = QStyle::SP_MessageBoxWarning;
        break;
    case 3:
        standard = QStyle::SP_MessageBoxCritical;
        break;
    case 4:
        standard = QStyle::SP_MessageBoxQuestion;
        break;
    // Any other value leaves the current icon in place.
    default:
        return;
    }
    // The standard icon comes from the current style and is drawn at 48 by 48.
    _icon->setPixmap(style()->standardIcon(standard, nullptr, this)
                         .pixmap(QSize(48, 48), QIcon::Normal, QIcon::Off));
}

void MessageDialog::setHeader(const QString &header)
{
    // Escaping keeps characters such as < in the header from being read as markup inside the
    // heading.
    _header->setText(QString("<h2>%1</h2>").arg(header.toHtmlEscaped()));
}

void MessageDialog::setMessage(const QString &message)
{
    _message->setText(message);
}

void MessageDialog::setInformativeText(const QString &text)
{
    _informative->setText(text);
    _informative->setVisible(!text.isEmpty());
    // A line such as a file's path reads better whole than wrapped word by
    // word at the heading's width, up to a limit.
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, _informative->fontMetrics().horizontalAdvance(line));
    const int width = std::min(widest + 1, 560);
    _informative->setMinimumWidth(width);
    // The message wraps at the same width: the layout finds its height for the
    // width it offers, and a narrower message would need more lines than that.
    _message->setMaximumWidth(std::max(300, width));
}

void MessageDialog::warning(const QString &header, const QString &text, const QString &informative)
{
    setIcon(2);
    setHeader(header);
    setMessage(text);
    setInformativeText(informative);
    // clear() removes and deletes the buttons the box holds, including the default Ok and Cancel.
    _buttons->clear();
    _buttons->addButton("Ok", QDialogButtonBox::AcceptRole);
    // open() shows the dialog window-modal and returns at once; the Ok button's accept ends it.
    open();
}
