#pragma once

class BlockSelectorWindow;
class DocumentTabView;
class MapSpritesWindow;
class MenuBar;
class PaletteWindow;
class PreferencesDialog;
class ProjectWindow;
class SpriteWindow;
class TilePickerTool;
class TileWindow;

namespace MapEditor {
class ToolBar;
}

// The main window's views, docks, tool bar, menu bar and preferences dialog,
// for the controllers that route documents to them. Non-owning: the window
// outlives every holder.
struct DocumentViews
{
    DocumentTabView *tabView = nullptr;
    ProjectWindow *projectWindow = nullptr;
    PaletteWindow *paletteWindow = nullptr;
    TileWindow *tileWindow = nullptr;
    SpriteWindow *spriteWindow = nullptr;
    TilePickerTool *tilePickerTool = nullptr;
    BlockSelectorWindow *blockSelectorWindow = nullptr;
    MapSpritesWindow *mapSpritesWindow = nullptr;
    MapEditor::ToolBar *mapToolBar = nullptr;
    MenuBar *menuBar = nullptr;
    PreferencesDialog *preferencesDialog = nullptr;
};
