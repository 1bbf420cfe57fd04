/*
 * Wraps a sprite animation selector in a dock page and passes on its selectionChanged and
 * spriteChosen signals as the window's own. Banks come in through setSpriteBanks, either directly
 * or from the project's spritesCreated signal. After each change, updatePage keeps the page active
 * only while the selector lists at least one bank; otherwise the dock shows its "No sprite banks"
 * message.
 */
#include "mapspriteswindow.h"

#include "spriteanimselector.h"

#include "model/project.h"
#include "model/spritebank.h"

#include <QVBoxLayout>

MapSpritesWindow::MapSpritesWindow(QWidget *parent)
    : DockWidget(parent)
    , _page(new QWidget(this))
{
    setWindowTitle(QStringLiteral("Map Sprites"));
    setMessage(QStringLiteral("No sprite banks"));
    setObjectName(QStringLiteral("MapSpritesWindow"));

    _selector = new SpriteAnimSelector(_page);
    auto *layout = new QVBoxLayout(_page);
    layout->addWidget(_selector);
    setContentWidget(_page);
    // Starts inactive, because no banks are listed until setSpriteBanks or the project supplies
    // them.
    setActive(false);

    connect(_selector, &SpriteAnimSelector::selectionChanged, this, &MapSpritesWindow::selectionChanged);
    connect(_selector, &SpriteAnimSelector::spriteChosen, this, &MapSpritesWindow::spriteChosen);
    // A deleted bank drops out of the selector; the last one leaves the placeholder.
    connect(_selector, &SpriteAnimSelector::spriteBanksChanged, this, &MapSpritesWindow::updatePage);
}

MapSpritesWindow::~MapSpritesWindow()
{
    disconnect(_projectConnection);
}

void MapSpritesWindow::setSpriteBanks(const QList<QPointer<SpriteBank>> &banks)
{
    if (_selector)
        _selector->setSpriteBanks(banks);
    updatePage();
}

void MapSpritesWindow::setProject(QPointer<Project> project)
{
    // Drops the hook on the previous project first, so a replaced project no longer refills this
    // window's banks.
    disconnect(_projectConnection);
    _project = project;
    if (!_project)
        return;
    _projectConnection = connect(_project, &Project::spritesCreated, this, [this] {
        if (_project)
            setSpriteBanks(_project->spriteBanks());
    });
}

void MapSpritesWindow::updatePage()
{
    setActive(_selector && !_selector->spriteBanks().isEmpty());
}

SpriteAnimSelector *MapSpritesWindow::selector() const
{
    return _selector;
}
