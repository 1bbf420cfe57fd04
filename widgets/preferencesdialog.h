#pragma once

#include "generalpage.h"
#include "mapeditorpage.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHash>
#include <QJsonDocument>
#include <QListWidget>
#include <QPointer>
#include <QStackedWidget>

// The settings pages, chosen from a list. The pages' widgets are the live
// settings; toJson/fromJson are the content of "preferences.json". Cancel puts
// back what the pages' controls held when the dialog was shown.
class PreferencesDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit PreferencesDialog(QWidget *parent = nullptr);

    void addPage(const QString &key, BasePreferencesPage *page);

    QJsonDocument toJson() const;
    // A null or empty document changes nothing.
    void fromJson(const QJsonDocument &document);

    GeneralPage *generalPage() { return &_generalPage; }
    MapEditorPage *mapEditorPage() { return &_mapEditorPage; }

public Q_SLOTS:
    void changePage();
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QDialogButtonBox _buttons;
    QListWidget _pageList;
    QStackedWidget _pageStack;
    GeneralPage _generalPage;
    MapEditorPage _mapEditorPage;
    QHash<QString, QPointer<BasePreferencesPage>> _pages;
    QJsonDocument _snapshot;
};
