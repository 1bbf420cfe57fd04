/*
 * A preferences page with two check boxes, an update frequency, and two strings the page only
 * stores. save writes all five values to one JSON object and load reads them back, turning missing
 * or unknown values into the defaults set in the constructor.
 */
#include "generalpage.h"

#include "sectionheader.h"
#include "themediconengine.h"

#include <QFormLayout>

GeneralPage::GeneralPage(QWidget *parent)
    : BasePreferencesPage("General", parent)
    , _backup(widget())
    , _versionCheck(widget())
    , _frequency(widget())
{
    setWindowIcon(themedIcon(":/tb-new-file"));

    _backup.setChecked(true);
    _versionCheck.setChecked(true);
    _frequency.addItem("Daily", QString("daily"));
    _frequency.addItem("Weekly", QString("weekly"));
    _frequency.addItem("Monthly", QString("monthly"));
    // Index 1 is "weekly", the same default that load falls back to.
    _frequency.setCurrentIndex(1);

    auto *form = new QFormLayout(widget());
    form->setContentsMargins(5, 2, 5, 2);
    form->setSpacing(5);
    form->addRow(new SectionHeader("General Settings", widget()));
    form->addRow("Create a backup when saving", &_backup);
    form->addRow(new SectionHeader("Updates", widget()));
    form->addRow("Check for updates on startup", &_versionCheck);
    form->addRow("Check frequency", &_frequency);

    // The frequency combo follows the update check box and is disabled while checks are off.
    connect(&_versionCheck, &QCheckBox::toggled, &_frequency, &QComboBox::setEnabled);
}

QJsonObject GeneralPage::save()
{
    QJsonObject object;
    object.insert("backupOnSave", backupOnSave());
    object.insert("versionCheckEnabled", versionCheckEnabled());
    object.insert("updateInterval", updateInterval());
    object.insert("skippedVersion", skippedVersion());
    object.insert("lastUpdateCheck", lastUpdateCheck());
    return object;
}

void GeneralPage::load(const QJsonObject &object)
{
    _backup.setChecked(object.value("backupOnSave").toBool(true));
    _versionCheck.setChecked(object.value("versionCheckEnabled").toBool(true));

    const QString interval = object.value("updateInterval").toString("weekly");
    int index = _frequency.findData(interval, Qt::UserRole);
    // An unknown interval such as "hourly" selects weekly rather than leaving no item current.
    if (index < 0)
        index = _frequency.findData(QString("weekly"), Qt::UserRole);
    _frequency.setCurrentIndex(index);

    // Missing or non-string values become empty strings.
    _skippedVersion = object.value("skippedVersion").toString();
    _lastUpdateCheck = object.value("lastUpdateCheck").toString();
}

QStringList GeneralPage::programKeys() const
{
    return {"skippedVersion", "lastUpdateCheck"};
}
