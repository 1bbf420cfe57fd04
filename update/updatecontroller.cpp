/*
 * Passes the checker's outcome on as the controller's own signals, each tagged with the origin of
 * the latest request. A fetched feed is parsed for the program's entry: a reply that cannot be
 * read fails without recording a check, while a readable one stamps today's date in the
 * preferences and saves them before the entry is compared with the running build. The result is
 * one of updateAvailable, upToDate or checkFailed.
 */
#include "updatecontroller.h"

#include "version.h"

#include "widgets/generalpage.h"

#include <QDateTime>
#include <QDebug>

UpdateController::UpdateController(GeneralPage *prefs, std::function<void()> savePreferences, QObject *parent)
    : QObject(parent)
    , _prefs(prefs)
    , _savePreferences(savePreferences ? std::move(savePreferences) : [] {})
    , _checker(this)
    , _today([] { return QDateTime::currentDateTimeUtc().date(); })
{
    connect(&_checker, &Update::UpdateChecker::fetched, this, &UpdateController::onFetched);
    connect(&_checker, &Update::UpdateChecker::failed, this,
            [this](const QString &error, Update::Failure failure) { Q_EMIT checkFailed(error, _origin, failure); });
}

void UpdateController::checkForUpdates(UpdateController::Origin origin)
{
    // Set before the check starts because both the failure lambda and onFetched read _origin only
    // when the answer arrives; a later request overwrites it.
    _origin = origin;
    _checker.check();
}

void UpdateController::checkOnStartup()
{
    if (Update::isCheckDue(_prefs->versionCheckEnabled(), _prefs->updateInterval(),
                           _prefs->lastUpdateCheck(), _today()))
        checkForUpdates(Startup);
}

void UpdateController::setSkippedVersion(const QString &version)
{
    _prefs->setSkippedVersion(version);
    _savePreferences();
}

void UpdateController::onFetched(const QByteArray &feed)
{
    QString error;
    const std::optional<Update::Release> release = Update::parseFeed(feed, QStringLiteral("lumivex"), error);
    // A reply that cannot be read is no check made: the next one stays due.
    if (!error.isEmpty()) {
        qWarning().noquote() << "Update check failed:" << error;
        Q_EMIT checkFailed(error, _origin, Update::Failure::Unreadable);
        return;
    }
    // Recorded even when the feed has no entry for the tool, so that counts as a check made.
    _prefs->setLastUpdateCheck(_today().toString(Qt::ISODate));
    _savePreferences();

    if (!release) {
        Q_EMIT upToDate(_origin);
        return;
    }
    // An empty offer from newerRelease is reported as up to date, just like a missing entry.
    const std::optional<Update::Release> offer =
        Update::newerRelease(appVersion(), buildDate(), currentChannel(), *release, _prefs->skippedVersion());
    if (offer)
        Q_EMIT updateAvailable(*offer, _origin);
    else
        Q_EMIT upToDate(_origin);
}
