#pragma once

#include <QJsonObject>
#include <QScrollArea>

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
};
