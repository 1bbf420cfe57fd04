#pragma once

#include "animationcontrolwidget.h"

#include "model/lumivex.h"
#include "model/spriteanim.h"
#include "widgets/toolpalette.h"

#include <QColor>
#include <QPointer>
#include <QSplitter>
#include <QTimer>
#include <QWidget>

#include <functional>

class Animation;
class QLineEdit;
class QSpinBox;
class SpriteBank;

namespace AnimationEditor {
class AnimationListWidget;
class FrameEditorWidget;
}

namespace SpriteEditor {

// Name, size and delay of the sprite animation being edited. The fields write
// into the animation directly; the edit history records the changes.
class ToolBar final : public QWidget
{
    Q_OBJECT

public:
    explicit ToolBar(QWidget *parent = nullptr);

    // Null disables the fields.
    void setAnimation(QPointer<SpriteAnim> animation);
    QPointer<SpriteAnim> animation() const { return _animation; }

    QLineEdit *nameEdit() const;
    QSpinBox *widthSpin() const;
    QSpinBox *heightSpin() const;
    QSpinBox *delaySpin() const;

Q_SIGNALS:
    void delayChanged(int delay);

private:
    // Shows the animation's values; changes made elsewhere, an undo among them,
    // come back through here.
    void showValues();
    // The usual ranges, for each animation shown; showValues widens them to
    // take a stored value beyond them, and they stay so while it is shown.
    void resetRanges();

    QPointer<QLineEdit> _nameEdit;
    QPointer<QSpinBox> _widthSpin;
    QPointer<QSpinBox> _heightSpin;
    QPointer<QSpinBox> _delaySpin;
    QPointer<SpriteAnim> _animation;
};

// The document tab of a sprite bank's animations: the list of them beside the
// frame editor with its tool bar, tool palette and media bar, and a preview
// that shows one frame every delay x 20 + 20 ms. It pushes no undo commands:
// the edit history records what it changes in the model.
class View final : public QSplitter
{
    Q_OBJECT

public:
    View(SpriteBank *sprites, QWidget *parent = nullptr);
    ~View() override;

    // Why the project has no room for that many more items (animations and
    // frames) and frame cells; empty when it has.
    using RoomCheck = std::function<QString(qint64 items, qint64 frameCells)>;
    // Adding an animation or a frame asks first and, refused, adds nothing
    // and emits error.
    void setRoomCheck(RoomCheck check) { _roomCheck = std::move(check); }

    QPointer<SpriteBank> sprites() const { return _sprites; }
    AnimationEditor::AnimationListWidget *animationList() const;
    ToolBar *toolBar() const { return _toolBar; }
    ToolPalette *toolPalette() const { return _toolPalette; }
    AnimationControlWidget *controls() const { return _controls; }
    AnimationEditor::FrameEditorWidget *frameEditor() const;
    // The preview's clock; each timeout shows the next frame.
    const QTimer &previewTimer() const { return _timer; }
    int playFrame() const { return _playFrame; }

Q_SIGNALS:
    void error(QString message);

private Q_SLOTS:
    void addAnimation();
    void changeAnim(Animation *animation);
    void animButtonClicked(AnimationControlWidget::Action action, bool checked);
    void deleteAnimation();
    void spriteChanged(int index);
    void setAnimationDelay(int delay);
    void animate();
    void updateToolPalette();
    void updatePalette(int index, QColor colour, bool priority);
    void cloneAnimation(Animation *animation);
    void toolClicked(Lumivex::Ui::ToolButton button, bool checked);

private:
    void refresh();
    void setEditingEnabled(bool enabled);
    // Lists what the bank holds now: an undo may take an animation out or put
    // one back.
    void followAnimations();
    // False, having said why, when the project has no room for the growth.
    bool hasRoomFor(qint64 items, qint64 frameCells);

    QPointer<SpriteBank> _sprites;
    QPointer<AnimationEditor::AnimationListWidget> _animationList;
    QPointer<ToolBar> _toolBar;
    QPointer<ToolPalette> _toolPalette;
    QPointer<AnimationControlWidget> _controls;
    QPointer<AnimationEditor::FrameEditorWidget> _frameEditor;
    QTimer _timer;
    int _playFrame = 0;
    RoomCheck _roomCheck;
};

} // namespace SpriteEditor
