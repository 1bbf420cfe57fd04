#pragma once

#include "editmenu.h"
#include "filemenu.h"
#include "helpmenu.h"
#include "imagemenu.h"
#include "mapmenu.h"
#include "palettemenu.h"
#include "spritemenu.h"
#include "tilemenu.h"
#include "viewmenu.h"

#include <QMenuBar>
#include <QPointer>

class Project;

// The main window's menu bar: owns the nine menus and passes the open project
// on to those whose entries depend on it.
class MenuBar final : public QMenuBar
{
    Q_OBJECT

public:
    // The menus are parented to `parent` (the main window), not to the bar.
    explicit MenuBar(QWidget *parent = nullptr);

    FileMenu *fileMenu() { return &_fileMenu; }
    EditMenu *editMenu() { return &_editMenu; }
    PaletteMenu *paletteMenu() { return &_paletteMenu; }
    ImageMenu *imageMenu() { return &_imageMenu; }
    MapMenu *mapMenu() { return &_mapMenu; }
    ViewMenu *viewMenu() { return &_viewMenu; }
    HelpMenu *helpMenu() { return &_helpMenu; }
    TileMenu *tileMenu() { return &_tileMenu; }
    SpriteMenu *spriteMenu() { return &_spriteMenu; }

    void setProject(const QPointer<Project> &project);

private:
    FileMenu _fileMenu;
    EditMenu _editMenu;
    PaletteMenu _paletteMenu;
    ImageMenu _imageMenu;
    MapMenu _mapMenu;
    ViewMenu _viewMenu;
    HelpMenu _helpMenu;
    TileMenu _tileMenu;
    SpriteMenu _spriteMenu;
};
