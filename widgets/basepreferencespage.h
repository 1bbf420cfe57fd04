#pragma once

#include <QJsonObject>
#include <QScrollArea>
#include <QStringList>

// One page of the preferences dialog. Its window title names it in the
// dialog's list and its window icon is the list item's icon; its rows go on
// widget(), the scroll area's inner widget.
class BasePreferencesPage : public QScrollArea
{
    Q_OBJECT

public:
    explicit BasePreferencesPage(const QString &title, QWidget *parent = nullptr);

    // Every key, always.
    virtual QJsonObject save() = 0;
    virtual void load(const QJsonObject &object) = 0;
    // The keys of save() that the program writes and no control shows, such
    // as the update check's. Cancel leaves them as they are.
    virtual QStringList programKeys() const { return {}; }
};
