#pragma once

#include "model/spriteanim.h"
#include "widgets/dockwidget.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QUuid>

class Project;
class SpriteAnimSelector;
class SpriteBank;

// The "Map Sprites" dock around the sprite chooser of the map's sprite tool.
class MapSpritesWindow final : public DockWidget
{
    Q_OBJECT

public:
    explicit MapSpritesWindow(QWidget *parent = nullptr);
    ~MapSpritesWindow() override;

    void setSpriteBanks(const QList<QPointer<SpriteBank>> &banks);
    // Lists the project's banks again whenever it creates one.
    void setProject(QPointer<Project> project);

    SpriteAnimSelector *selector() const;

Q_SIGNALS:
    void selectionChanged(QPointer<SpriteAnim> animation);
    void spriteChosen(QUuid bankId, int index);

private:
    void updatePage();

    QPointer<QWidget> _page;
    QPointer<SpriteAnimSelector> _selector;
    QPointer<Project> _project;
    QMetaObject::Connection _projectConnection;
};
