#pragma once

#include <QObject>
#include <QPointer>

class AppState;
class QDockWidget;
class QMainWindow;
class QWidget;
class ViewMenu;

// Places the main window's docks around the tab area, lists their show/hide
// entries in the View menu, and moves the dock layout and the window geometry
// to and from the application state.
class LayoutController final : public QObject
{
    Q_OBJECT

public:
    // The main window's docks. A dock the window does not have is left null
    // and skipped; the others keep their places.
    struct Docks {
        QDockWidget *projectWindow = nullptr;
        QDockWidget *paletteWindow = nullptr;
        QDockWidget *tileWindow = nullptr;
        QDockWidget *spriteWindow = nullptr;
        QDockWidget *tilePickerTool = nullptr;
        QDockWidget *blockSelectorWindow = nullptr;
        QDockWidget *mapSpritesWindow = nullptr;
    };

    // Hands the docks' toggle actions to the View menu, in the order above.
    LayoutController(QMainWindow *window, const Docks &docks, ViewMenu *viewMenu);

    // Missing or unreadable saved data changes nothing.
    void restoreState(const AppState &state);
    void saveState(AppState &state) const;

public Q_SLOTS:
    // Every dock back in its default place, docked and shown.
    void resetLayout();

private:
    QList<QDockWidget *> docks() const;
    void restoreFocus(QWidget *focus);
    void sizeColumns(const QList<QDockWidget *> &left, const QList<QDockWidget *> &right);

    QPointer<QMainWindow> _window;
    QPointer<QDockWidget> _projectWindow;
    QPointer<QDockWidget> _paletteWindow;
    QPointer<QDockWidget> _tileWindow;
    QPointer<QDockWidget> _spriteWindow;
    QPointer<QDockWidget> _tilePickerTool;
    QPointer<QDockWidget> _blockSelectorWindow;
    QPointer<QDockWidget> _mapSpritesWindow;
    QPointer<ViewMenu> _viewMenu;
};
