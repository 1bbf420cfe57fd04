#pragma once

#include "updatechecker.h"

#include <QDate>
#include <QObject>

#include <functional>

class GeneralPage;

// Runs the update check for the shell: decides when the automatic check is
// due, keeps the last-check date and the skipped version in the general
// preferences page, and reports each outcome with where the check was asked for.
class UpdateController final : public QObject
{
    Q_OBJECT

public:
    enum Origin : int { Startup = 0, Menu = 1, AboutBox = 2 };
    Q_ENUM(Origin)

    // `savePreferences` writes the preferences file; the page must outlive the controller.
    UpdateController(GeneralPage *prefs, std::function<void()> savePreferences, QObject *parent = nullptr);

    void checkForUpdates(UpdateController::Origin origin);
    void checkOnStartup();
    void setSkippedVersion(const QString &version);

    Update::UpdateChecker *checker() { return &_checker; }
    // Today's date in UTC unless replaced.
    void setToday(std::function<QDate()> today) { _today = std::move(today); }

Q_SIGNALS:
    void updateAvailable(Update::Release release, UpdateController::Origin origin);
    void upToDate(UpdateController::Origin origin);
    // `failure` tells a feed that came but could not be read from no feed at all.
    void checkFailed(QString error, UpdateController::Origin origin,
                     Update::Failure failure = Update::Failure::Unreachable);

private:
    void onFetched(const QByteArray &feed);

    GeneralPage *_prefs;
    std::function<void()> _savePreferences;
    Update::UpdateChecker _checker;
    Origin _origin = Startup;
    std::function<QDate()> _today;
};
