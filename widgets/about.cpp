/*
 * Builds the about box with a logo, a version line, one update status line and two buttons. The
 * box never checks for updates itself. Each showing resets the status to "checking" and emits
 * checkForUpdates, and the shell's answer comes back through setUpdateStatus. The size is fixed
 * from the size hint once, at construction, so later status texts must fit the width already laid
 * out.
 */
#include "about.h"

#include "boundedtext.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QVBoxLayout>

About::About(QWidget *parent)
    : QDialog(parent)
    , _buttons(Qt::Horizontal, this)
    , _ok("Ok", this)
    , _checkForUpdates("Check for Updates", this)
    , _status(this)
{
    setWindowTitle(parent ? parent->windowTitle() : QGuiApplication::applicationDisplayName());
    setModal(true);
    setSizeGripEnabled(false);
    setContentsMargins(5, 5, 5, 5);
    auto *layout = new QVBoxLayout(this);

    // The display name the program gives itself at start already holds the
    // version (and the build date): the version is then not named again.
    const QString name = QGuiApplication::applicationDisplayName();
    const QString number = QCoreApplication::applicationVersion();
    const bool named = !number.isEmpty() && name.contains(QStringLiteral("v") + number);
    auto *version = new QLabel(QString("%1 - Qt %2")
                                   .arg(named ? name : QString("%1 v%2").arg(name, number),
                                        QString::fromLatin1(qVersion())),
                               this);
    version->setFixedHeight(20);
    version->setAlignment(Qt::AlignCenter);

    _checkForUpdates.setObjectName("checkForUpdates");
    _status.setObjectName("updateStatus");
    _status.setAlignment(Qt::AlignCenter);
    // The version in the line comes from the update feed: never markup.
    _status.setTextFormat(Qt::PlainText);
    connect(&_checkForUpdates, &QPushButton::clicked, this, &About::checkForUpdates);

    _buttons.addButton(&_checkForUpdates, QDialogButtonBox::ActionRole);
    _buttons.addButton(&_ok, QDialogButtonBox::AcceptRole);
    _ok.setDefault(true);
    connect(&_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *logo = new QLabel(this);
    logo->setTextFormat(Qt::RichText);
    logo->setText("<img src=\":/Logo\"/>");
    logo->setAlignment(Qt::AlignCenter);

    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(logo, 1, Qt::AlignTop);
    layout->addWidget(version, 1, Qt::AlignRight);
    layout->addWidget(&_status, 1);
    layout->addWidget(&_buttons, 1, Qt::AlignBottom);

    // The status text is set before the size is fixed, so the size hint counts a filled status
    // line.
    setUpdateStatus(0, QString());
    setFixedSize(sizeHint());
}

void About::setUpdateStatus(int status, const QString &version)
{
    switch (status) {
    case 0:
        _status.setText(QString::fromUtf8("Checking for updates\u2026"));
        break;
    case 1:
        _status.setText(QString::fromUtf8("You\u2019re up to date"));
        break;
    case 2: {
        // The box keeps its size: a long version is elided to the room left.
        const QString prefix = QStringLiteral("Update available: ");
        // The room is the box's content width minus the prefix: with 300 px of content and a 120
        // px prefix, the version is cut to 180 px.
        const int room = contentsRect().width() - QFontMetrics(_status.font()).horizontalAdvance(prefix);
        _status.setText(prefix + boundedLine(version, _status.font(), room));
        break;
    }
    case 3:
        _status.setText("Could not reach the update server");
        break;
    case 4:
        _status.setText("Could not read the versions feed");
        break;
    default:
        break;
    }
}

void About::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Reset before the request, so the answer to an earlier showing never stays on screen while
    // the new check runs.
    setUpdateStatus(0, QString());
    Q_EMIT checkForUpdates();
}
