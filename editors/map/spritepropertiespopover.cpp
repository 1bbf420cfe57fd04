/*
 * A frameless tool window that wraps a SpriteProperties form, forwards its edits as its own
 * spriteEdited signal, and places itself beside the sprite on whichever side the screen has room
 * for. While it is shown it filters every mouse press in the application. A press outside it first
 * commits what is typed, then hides the pop-over unless the hit test reports a placed sprite under
 * the press.
 */
#include "spritepropertiespopover.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

using Lumivex::Ui::LeftOf;
using Lumivex::Ui::TopCentre;

namespace MapEditor {

SpritePropertiesPopover::SpritePropertiesPopover(QWidget *parent)
    : Popover(parent)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    _form.setContentsMargins(10, 10, 10, 10);
    addWidget(&_form);
    connect(&_form, &SpriteProperties::spriteEdited, this, &SpritePropertiesPopover::spriteEdited);
}

void SpritePropertiesPopover::showFor(const Map::PlacedSprite &sprite, QPoint rightAnchor,
                                      QPoint leftAnchor)
{
    setSprite(sprite);
    const bool wasVisible = isVisible();

    // The screen is looked up from either anchor; with no screen the pop-over goes to the right,
    // unbounded.
    QScreen *screen = QGuiApplication::screenAt(rightAnchor);
    if (!screen)
        screen = QGuiApplication::screenAt(leftAnchor);
    const QRect area = screen ? screen->availableGeometry() : QRect();
    // Example: an area whose right edge is 1919, an anchor x of 1700 and a hint width of 250 give
    // 1950 > 1920, so the pop-over goes above the left anchor instead.
    if (!area.isValid()) {
        place(rightAnchor, LeftOf);
    } else {
        // Room means the whole width fits left of the area's right edge.
        if (rightAnchor.x() + sizeHint().width() > area.right() + 1)
            place(leftAnchor, TopCentre);
        else
            place(rightAnchor, LeftOf);
        move(boundedPosition(QRect(pos(), size()), area));
    }

    // When it is already visible it is only moved, so focus stays where the user left it.
    if (!wasVisible) {
        show();
        raise();
        activateWindow();
    }
}

void SpritePropertiesPopover::setHitTest(HitTest hitTest)
{
    _hitTest = std::move(hitTest);
}

void SpritePropertiesPopover::setSprite(const Map::PlacedSprite &sprite)
{
    _form.setSprite(sprite);
}

void SpritePropertiesPopover::setSpriteSource(SpriteProperties::SpriteSource source)
{
    _form.setSpriteSource(std::move(source));
}

bool SpritePropertiesPopover::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && isVisible()) {
        // Compared in global coordinates because the filter sees presses meant for any widget.
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        if (!geometry().contains(global)) {
            // Before the press reaches its target: a press on another sprite
            // selects it, and what was typed belongs to this one.
            _form.commitTyped();
            if (!(_hitTest && _hitTest(global)))
                hide();
        }
    }
    // Never consumed: a press on another sprite must still reach the grid.
    return Popover::eventFilter(watched, event);
}

void SpritePropertiesPopover::keyPressEvent(QKeyEvent *event)
{
    // Escape is accepted here, so it does not reach the parent.
    if (event->key() == Qt::Key_Escape) {
        hide();
        event->accept();
        return;
    }
    Popover::keyPressEvent(event);
}

void SpritePropertiesPopover::showEvent(QShowEvent *event)
{
    // The application-wide filter exists only while the pop-over is shown; hideEvent removes it
    // again.
    qApp->installEventFilter(this);
    Popover::showEvent(event);
}

void SpritePropertiesPopover::hideEvent(QHideEvent *event)
{
    qApp->removeEventFilter(this);
    Popover::hideEvent(event);
}

} // namespace MapEditor
