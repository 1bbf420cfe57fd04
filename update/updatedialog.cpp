#include "updatedialog.h"

#include "widgets/boundedtext.h"

#include <QDesktopServices>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// A text of the feed as one line of at most `digits` digits' width.
QString feedLine(const QString &text, const QFont &font, int digits)
{
    return boundedLine(text, font, QFontMetrics(font).horizontalAdvance(QLatin1Char('0')) * digits);
}

} // namespace

UpdateDialog::UpdateDialog(QWidget *parent)
    : QDialog(parent)
    , _heading(this)
    , _detail(this)
    , _releaseNotes(QString::fromUtf8("Release Notes\u2026"), this)
    , _download(QString::fromUtf8("Download\u2026"), this)
    , _skip(QStringLiteral("Skip This Version"), this)
    , _later(QStringLiteral("Later"), this)
{
    setWindowTitle(QString::fromUtf8("Lumivex \u2014 update available"));
    setModal(true);

    _heading.setObjectName(QStringLiteral("heading"));
    _detail.setObjectName(QStringLiteral("detail"));
    _releaseNotes.setObjectName(QStringLiteral("releaseNotes"));
    _download.setObjectName(QStringLiteral("download"));
    _skip.setObjectName(QStringLiteral("skip"));
    _later.setObjectName(QStringLiteral("later"));

    // The feed's texts are shown as they are, never as markup.
    _heading.setTextFormat(Qt::PlainText);
    _detail.setTextFormat(Qt::PlainText);
    QFont font = this->font();
    font.setWeight(QFont::Bold);
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 1.3);
    else
        font.setPixelSize(qRound(font.pixelSize() * 1.3));
    _heading.setFont(font);

    // Enter always answers "Later", wherever the focus is.
    _releaseNotes.setAutoDefault(false);
    _download.setAutoDefault(false);
    _skip.setAutoDefault(false);
    _later.setDefault(true);
    _releaseNotes.setEnabled(false);
    _download.setEnabled(false);

    auto *links = new QHBoxLayout;
    links->addWidget(&_releaseNotes);
    links->addWidget(&_download);
    links->addStretch();
    auto *answers = new QHBoxLayout;
    answers->addStretch();
    answers->addWidget(&_skip);
    answers->addWidget(&_later);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(&_heading);
    layout->addWidget(&_detail);
    layout->addLayout(links);
    layout->addStretch();
    layout->addLayout(answers);

    connect(&_releaseNotes, &QPushButton::clicked, this, [this] { openLink(_release.notesUrl); });
    connect(&_download, &QPushButton::clicked, this, [this] { openLink(_release.downloadsUrl); });
    connect(&_skip, &QPushButton::clicked, this, [this] {
        Q_EMIT skipVersion(_release.version);
        reject();
    });
    connect(&_later, &QPushButton::clicked, this, &QDialog::reject);
}

void UpdateDialog::setRelease(const Update::Release &release, const QString &currentVersion,
                              const QString &buildDate)
{
    _release = release;
    // The feed's texts are cut to a line each, so that no feed can make the
    // dialog larger than the screen or write its own sentences into it.
    _heading.setText(QStringLiteral("Lumivex %1 is available").arg(feedLine(release.version, _heading.font(), 36)));
    _detail.setText(QStringLiteral("You have %1 (built %2).\nThe new version was released %3.")
                        .arg(currentVersion, buildDate, feedLine(release.released, _detail.font(), 20)));
    // Only absolute https pages go to the desktop's opener: a feed could
    // otherwise name a local file or a program's URL scheme.
    _releaseNotes.setEnabled(Update::isSafeLink(release.notesUrl));
    _download.setEnabled(Update::isSafeLink(release.downloadsUrl));
}

void UpdateDialog::openLink(const QString &text)
{
    if (Update::isSafeLink(text))
        QDesktopServices::openUrl(QUrl(text, QUrl::TolerantMode));
}
