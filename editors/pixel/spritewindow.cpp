/*
 * Hosts the sprite editor dock: a tool strip, a scrolling canvas for one sprite, a sprite number,
 * a colour strip and the sprite list. setSprites wires a bank to all of them. The list's requests
 * become bank changes bracketed by beginChange and endChange, and canvas strokes become undo
 * commands pushed on the stack the lookup gives for the bank's id. Canvas and bank feed each
 * other: a canvas change writes the shown sprite into the bank, a bank change reloads the canvas,
 * and comparing with sameIndices stops the echo. Until a bank is set the dock stays inactive.
 */
#include "spritewindow.h"

#include "canvas.h"

#include "model/palette.h"
#include "model/sameindices.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QUndoStack>


using namespace Lumivex::Ui;

SpriteWindow::SpriteWindow(QWidget *parent)
    : DockWidget(parent)
    , _tools(8)
    , _scrollCanvas(QSize(SpriteBank::SpriteSize, SpriteBank::SpriteSize))
    , _colourPalette(Qt::Horizontal)
{
    // The strip starts on ink 1 and paper 0, matching the canvas below, so both begin on the same
    // colours.
    _colourPalette.setFourBit(false);
    _colourPalette.setPrimaryColour(1);
    _colourPalette.setSecondaryColour(0);
    // This range is replaced by the bank's count once a bank is set.
    _spriteNumber.setRange(1, 64);
    _spriteNumber.setValue(1);

    setObjectName("SpriteEditor");
    setMessage(tr("No sprites selected"));
    setWindowTitle(tr("Sprite Editor"));
    setActive(false);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);

    // widgetResizable lets the area size the list to its own width. Keeping the vertical bar
    // always shown means that width does not change as the list grows.
    _scrollArea = new QScrollArea(this);
    _scrollArea->setWidgetResizable(true);
    _scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _scrollArea->setWidget(&_spriteList);

    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignTop);
    layout->addWidget(&_tools, 0);
    layout->addWidget(&_scrollCanvas, 0, Qt::AlignTop);
    layout->addWidget(&_spriteNumber, 0);
    layout->addWidget(&_colourPalette, 0, Qt::AlignTop);
    layout->addWidget(_scrollArea, 0);
    setContentWidget(content);

    _tools.addButtons({Draw, Pick, Select, RotateCW, RotateCCW, Flip, Mirror, Fill, Grid, ZoomIn, ZoomOut, MoveLeft,
                       MoveUp, MoveDown, MoveRight, Cut, Copy, Paste});
    // The focus proxies make the dock itself the focus widget, and it is no child of the palette's parent.
    _tools.addShortcutScope(this);

    Canvas *canvas = this->canvas();
    canvas->setGridLinesVisible(true);
    canvas->setInk(1);
    canvas->setPaper(0);

    // Tool choices set the canvas mode and colour picks set its ink and paper. Picks made on the
    // canvas go back to the strip.
    connect(&_tools, &ToolPalette::actionActivated, canvas, &Canvas::setMode);
    connect(&_colourPalette, &ColourPalette::primaryIndexChanged, canvas, &Canvas::setInk);
    connect(&_colourPalette, &ColourPalette::secondaryIndexChanged, canvas, &Canvas::setPaper);
    connect(canvas, &Canvas::imageChanged, this, &SpriteWindow::updateSpriteImage);
    connect(canvas, &Canvas::edited, this, &SpriteWindow::pushEdit);
    connect(canvas, &Canvas::foregroundPicked, &_colourPalette, &ColourPalette::setPrimaryColour);
    connect(canvas, &Canvas::backgroundPicked, &_colourPalette, &ColourPalette::setSecondaryColour);
    connect(&_spriteNumber, &NumberRange::currentValueChanged, this, &SpriteWindow::changeSprite);

    // A click into any of these makes the dock the focus widget, which makes
    // the bank's undo stack the active one.
    for (QWidget *child : std::initializer_list<QWidget *>{canvas, &_colourPalette, &_spriteNumber, &_spriteList})
        child->setFocusProxy(this);
    setFocusPolicy(Qt::ClickFocus);
}

Canvas *SpriteWindow::canvas() const
{
    return _scrollCanvas.canvas();
}

int SpriteWindow::shownIndex() const
{
    // Returns -1 when there is no bank or the canvas's sprite is out of the bank's range, for
    // example after a delete shrank it.
    return _sprites && _canvasSprite >= 0 && _canvasSprite < _sprites->count() ? _canvasSprite : -1;
}

void SpriteWindow::setSprites(QPointer<SpriteBank> sprites)
{
    // A stroke still in progress is closed before the bank it belongs to is replaced.
    canvas()->endGesture();
    // Each call connects new lambdas to the list, so the previous ones are removed first;
    // otherwise each request would fire twice.
    disconnect(&_spriteList, nullptr, this, nullptr);
    if (_sprites)
        _sprites->disconnect(this);
    _sprites = sprites;
    // With -1 here, shownIndex reports nothing shown until showSprite picks sprite 0.
    _canvasSprite = -1;

    if (!_sprites) {
        setActive(false);
        setWindowTitle(tr("Sprite Editor"));
        return;
    }

    connect(_sprites, &SpriteBank::restored, this, &SpriteWindow::refresh);
    // Pastes, imports and undo change sprites behind the canvas's back.
    connect(_sprites, &SpriteBank::imageChanged, this, &SpriteWindow::followSprite);
    connect(_sprites, &SpriteBank::countChanged, this, &SpriteWindow::refresh);
    _spriteNumber.setValue(1);
    _spriteNumber.setRange(1, _sprites->count());
    _spriteList.setSprites(_sprites);
    canvas()->setPalette(_sprites->palette());
    const bool fourBit = _sprites->depth() == Lumivex::FourBit;
    // Copies from the canvas say what kind of sprite they came from, as the list's do.
    canvas()->setImageType(fourBit ? Offset16 : Full256);
    showSprite(0);
    _colourPalette.setPalette(_sprites->palette());
    _colourPalette.setFourBit(fourBit);
    _colourPalette.updateGeometry();
    _colourPalette.update();
    setActive(true);
    setWindowTitle(tr("Sprites: %1").arg(_sprites->name()));

    using SpriteEditor::SpriteList;
    connect(&_spriteList, &SpriteList::addSprite, this, [this] {
        // Adding stops at MaxCount with an error instead; the count is formatted with English
        // digit grouping.
        if (_sprites && _sprites->count() >= SpriteBank::MaxCount) {
            Q_EMIT error(tr("The sprite bank \"%1\" holds %2 sprites, as many as a project file can hold in one "
                            "bank.")
                             .arg(_sprites->name(), QLocale(QLocale::English).toString(SpriteBank::MaxCount)));
            return;
        }
        structural(tr("Add Sprite"), [](SpriteBank &bank) { bank.addSprite(); });
    });
    connect(&_spriteList, &SpriteList::deleteRequested, this, [this](int index) {
        // The index is checked again against the list's bank before any change is made.
        if (_spriteList.isValidIndex(index))
            structural(tr("Delete Sprite"), [index](SpriteBank &bank) { bank.deleteSprite(index); });
    });
    connect(&_spriteList, &SpriteList::clearRequested, this, [this](int index) {
        if (_spriteList.isValidIndex(index))
            structural(tr("Clear Sprite"), [index](SpriteBank &bank) { bank.clearSprite(index); });
    });
    // A sprite dropped on itself changes nothing and gets no undo step.
    connect(&_spriteList, &SpriteList::copySprite, this, [this](int source, int dest) {
        if (source != dest && _spriteList.isValidIndex(source) && _spriteList.isValidIndex(dest))
            structural(tr("Copy Sprite"), [=](SpriteBank &bank) { bank.copySprite(source, dest); });
    });
    connect(&_spriteList, &SpriteList::moveSprite, this, [this](int source, int dest) {
        if (source != dest && _spriteList.isValidIndex(source) && _spriteList.isValidIndex(dest))
            structural(tr("Move Sprite"), [=](SpriteBank &bank) { bank.moveSprite(source, dest); });
    });
    connect(&_spriteList, &SpriteList::spriteEdited, this,
            [this](const QString &text, int index, const QImage &before, const QImage &after) {
                pushSpriteEdit(text, index, before, after, PixelEditCommand::NoMerge);
            });
    connect(&_spriteList, &SpriteList::indexChanged, this, [this](int index) {
        _spriteNumber.setValue(index + 1);
    });
}

void SpriteWindow::structural(const QString &text, const std::function<void(SpriteBank &)> &change)
{
    // beginChange and endChange bracket the change under one text. refresh then reloads the range,
    // the list and the canvas for the new count.
    if (!_sprites)
        return;
    _sprites->beginChange();
    change(*_sprites);
    _sprites->endChange(text);
    refresh();
}

void SpriteWindow::setSpritePalette(Palette *palette)
{
    if (!_sprites)
        return;
    // The bank, the colour strip and the canvas all take the new palette, and the views repaint
    // with its colours.
    _sprites->setPalette(palette);
    _colourPalette.setPalette(palette);
    canvas()->setPalette(palette);
    _scrollCanvas.update();
    canvas()->update();
    _spriteList.update();
}

void SpriteWindow::setUndoStackLookup(UndoStackLookup lookup)
{
    _undoStackLookup = std::move(lookup);
}

void SpriteWindow::showSprite(int index)
{
    canvas()->endGesture();
    // An out-of-range index leaves _canvasSprite at -1, so edits on the canvas are not written
    // back.
    _canvasSprite = _sprites && index >= 0 && index < _sprites->count() ? index : -1;
    if (_sprites)
        canvas()->setImage(_sprites->spriteImage(index));
}

void SpriteWindow::changeSprite(int number)
{
    // The sprite number is one-based, while the list and the bank are zero-based.
    _spriteList.setCurrentIndex(number - 1);
    showSprite(number - 1);
    refresh();
}

void SpriteWindow::refresh()
{
    if (!_sprites)
        return;
    _spriteList.update();
    // The range is reapplied because adds and deletes change the count; the list and the canvas
    // then follow the spinner's value.
    _spriteNumber.setRange(1, _sprites->count());
    _spriteList.setCurrentIndex(_spriteNumber.value() - 1);
    showSprite(_spriteNumber.value() - 1);
}

void SpriteWindow::followSprite(int index)
{
    // The list paints the sprite's cell again itself.
    if (index != shownIndex())
        return;
    // The dock's own writes come back here equal; comparing ends the loop.
    const QImage sprite = _sprites->spriteImage(index);
    if (!sameIndices(sprite, canvas()->image()))
        canvas()->setImage(sprite);
}

void SpriteWindow::updateSpriteImage()
{
    const int index = shownIndex();
    // Showing a sprite hands back what the bank holds: writing it would only
    // give the bank's picture a new key.
    if (index < 0 || sameIndices(_sprites->spriteImage(index), canvas()->image()))
        return;
    // This setImage comes back through imageChanged to followSprite, which finds the images equal
    // and stops.
    _sprites->setImage(index, canvas()->image());
}

void SpriteWindow::pushEdit(const QString &text, const KeptPixels &kept, PixelEditCommand::Kind kind)
{
    // The canvas may hold a sprite the bank no longer has.
    const int index = shownIndex();
    if (index < 0)
        return;
    // A sprite's log keeps its pictures whole: a sprite is the part a sprite edit changes.
    const QImage after = canvas()->image();
    // before starts as a copy of after, and writing the kept pixels back into it rebuilds the
    // image as it was before the stroke. Nothing is pushed when write returns false.
    QImage before = after.copy();
    if (KeptPixels(kept).write(before, false))
        pushSpriteEdit(text, index, before, after, kind);
}

void SpriteWindow::pushSpriteEdit(const QString &text, int index, const QImage &before, const QImage &after,
                                  PixelEditCommand::Kind kind)
{
    if (!_sprites || !_undoStackLookup)
        return;
    // Each bank has its own stack, found by the bank's id. Without a lookup or a stack, the edit
    // gets no undo step.
    QUndoStack *stack = _undoStackLookup(_sprites->id());
    if (!stack)
        return;

    // The merge key joins the bank id and the sprite index, so only edits to the same sprite of
    // the same bank share a key.
    const QVariant mergeKey(QString("%1:%2").arg(_sprites->id().toString()).arg(index));
    // spriteEdit may return no command, and then nothing is pushed.
    if (QUndoCommand *command = PixelEditCommand::spriteEdit(text, _sprites, index, before, after, mergeKey, kind))
        stack->push(command);
}

void SpriteWindow::cut()
{
    canvas()->cut();
}

void SpriteWindow::copy()
{
    canvas()->copy();
}

void SpriteWindow::paste()
{
    canvas()->paste();
}

void SpriteWindow::selectAll()
{
    canvas()->selectAll();
}

void SpriteWindow::selectNone()
{
    canvas()->selectNone();
}

bool SpriteWindow::event(QEvent *event)
{
    // While the dock is active, a ShortcutOverride is offered to the canvas first. When the canvas
    // takes the key, returning true stops the dock's normal handling.
    if (isActive() && event->type() == QEvent::ShortcutOverride
        && canvas()->keyPress(static_cast<QKeyEvent *>(event)))
        return true;
    return DockWidget::event(event);
}
