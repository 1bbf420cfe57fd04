#pragma once

#include "scrollcanvas.h"
#include "spritelist.h"

#include "history/pixeleditcommand.h"
#include "model/spritebank.h"
#include "widgets/colourpalette.h"
#include "widgets/dockwidget.h"
#include "widgets/edittarget.h"
#include "widgets/numberrange.h"
#include "widgets/toolpalette.h"

#include <QPointer>
#include <QScrollArea>
#include <QUuid>

#include <functional>

class Canvas;
class Palette;
class QUndoStack;

// The sprite editor dock: the current 16x16 sprite of a bank on a scrollable
// canvas, a 1-based sprite stepper, the palette strip and the strip of all
// the bank's sprites. Pixel edits go straight into the bank and become
// PixelEditCommands on its undo stack; structural edits are bracketed so that
// the edit history records one step each.
class SpriteWindow : public DockWidget, public EditTarget
{
    Q_OBJECT

public:
    using UndoStackLookup = std::function<QUndoStack *(const QUuid &)>;

    explicit SpriteWindow(QWidget *parent = nullptr);

    QPointer<SpriteBank> sprites() const { return _sprites; }
    void setUndoStackLookup(UndoStackLookup lookup);

    void cut() override;
    void copy() override;
    void paste() override;
    void selectAll() override;
    void selectNone() override;

    bool event(QEvent *event) override;

    Canvas *canvas() const;
    ScrollCanvas *scrollCanvas() { return &_scrollCanvas; }
    ToolPalette *tools() { return &_tools; }
    ColourPalette *colourPalette() { return &_colourPalette; }
    NumberRange *spriteNumber() { return &_spriteNumber; }
    SpriteEditor::SpriteList *spriteList() { return &_spriteList; }

Q_SIGNALS:
    // A step refused, and why.
    void error(QString message);

public Q_SLOTS:
    void setSprites(QPointer<SpriteBank> sprites);
    void setSpritePalette(Palette *palette);

private Q_SLOTS:
    void updateSpriteImage();
    void changeSprite(int index);
    void refresh();
    void followSprite(int index);

private:
    void pushEdit(const QString &text, const KeptPixels &kept, PixelEditCommand::Kind kind);
    // One finished edit of sprite index, as an undo step on the bank's stack.
    void pushSpriteEdit(const QString &text, int index, const QImage &before, const QImage &after,
                        PixelEditCommand::Kind kind);
    void showSprite(int index);
    // The 0-based index of the sprite on the canvas; -1 when it shows none of the bank's.
    int shownIndex() const;
    // Runs a structural change of the bank as one undo step.
    void structural(const QString &text, const std::function<void(SpriteBank &)> &change);

    UndoStackLookup _undoStackLookup;
    QPointer<SpriteBank> _sprites;
    ToolPalette _tools;
    ScrollCanvas _scrollCanvas;
    ColourPalette _colourPalette;
    NumberRange _spriteNumber;
    SpriteEditor::SpriteList _spriteList;
    QPointer<QScrollArea> _scrollArea;
    // The stepper and the list move before the canvas hears of it: a stroke
    // still open belongs to this sprite, not to the one they name now.
    int _canvasSprite = -1;
};
