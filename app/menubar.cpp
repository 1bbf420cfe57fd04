/*
 * Builds the menu bar from nine menu members and hands an opened or closed project to the six
 * whose entries depend on it. The edit, view and help menus never receive it.
 */
#include "menubar.h"

MenuBar::MenuBar(QWidget *parent)
    : QMenuBar(parent)
    , _fileMenu(parent)
    , _editMenu(parent)
    , _paletteMenu(parent)
    , _imageMenu(parent)
    , _mapMenu(parent)
    , _viewMenu(parent)
    , _helpMenu(parent)
    , _tileMenu(parent)
    , _spriteMenu(parent)
{
    // The order on the bar comes from these calls, not from the order of the members.
    addMenu(&_fileMenu);
    addMenu(&_editMenu);
    addMenu(&_paletteMenu);
    addMenu(&_tileMenu);
    addMenu(&_mapMenu);
    addMenu(&_spriteMenu);
    addMenu(&_imageMenu);
    addMenu(&_viewMenu);
    addMenu(&_helpMenu);
}

void MenuBar::setProject(const QPointer<Project> &project)
{
    _spriteMenu.setProject(project);
    _tileMenu.setProject(project);
    _fileMenu.setProject(project);
    _paletteMenu.setProject(project);
    _mapMenu.setProject(project);
    _imageMenu.setProject(project);
}
