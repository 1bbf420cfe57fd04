#pragma once

#include "basepreferencespage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QString>

// Backups and the update check.
class GeneralPage final : public BasePreferencesPage
{
    Q_OBJECT

public:
    explicit GeneralPage(QWidget *parent = nullptr);

    bool backupOnSave() const { return _backup.isChecked(); }
    bool versionCheckEnabled() const { return _versionCheck.isChecked(); }
    // "daily", "weekly" or "monthly".
    QString updateInterval() const { return _frequency.currentData(Qt::UserRole).toString(); }

    // Kept for the update check, which writes the file itself afterwards.
    QString skippedVersion() const { return _skippedVersion; }
    void setSkippedVersion(const QString &version) { _skippedVersion = version; }
    QString lastUpdateCheck() const { return _lastUpdateCheck; }
    void setLastUpdateCheck(const QString &date) { _lastUpdateCheck = date; }

    QJsonObject save() override;
    // Missing or mistyped keys take the fixed defaults, not the current values.
    void load(const QJsonObject &object) override;
    // The skipped version and the date of the last update check.
    QStringList programKeys() const override;

private:
    QCheckBox _backup;
    QCheckBox _versionCheck;
    QComboBox _frequency;
    QString _skippedVersion;
    QString _lastUpdateCheck;
};
