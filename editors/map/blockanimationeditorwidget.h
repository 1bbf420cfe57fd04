#pragma once

#include "animationcontrolwidget.h"
#include "blockeditortoolbar.h"
#include "frameeditorwidget.h"

#include "model/lumivex.h"
#include "model/tileanimation.h"
#include "model/tileset.h"
#include "widgets/toolpalette.h"

#include <QPointer>
#include <QSpinBox>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace BlockEditor {

// Edits one animated block: its name, kind, size and delay in the tool bar, the
// cells of each frame in the frame editor, the flags and palette offset of the
// selected cell, and the frames and preview through the media bar. It pushes no
// undo commands: the edit history records the block's own changes.
class AnimationEditorWidget final : public QWidget
{
    Q_OBJECT

public:
    explicit AnimationEditorWidget(QWidget *parent = nullptr);
    ~AnimationEditorWidget() override;

    // The tile set whose tiles the cells show; set once by the block editor.
    void setTiles(const QPointer<TileSet> &tiles);

    TileAnimation *animation() const { return _animation; }
    int currentFrame() const { return _currentFrame; }
    bool isPlaying() const { return _timer.isActive(); }

    BlockEditorToolBar *toolBar() { return &_toolBar; }
    AnimationEditor::FrameEditorWidget *frameEditor() { return &_frameEditor; }
    QSpinBox *offsetSpin() { return &_offsetSpin; }
    ToolPalette *toolPalette() { return &_toolPalette; }
    AnimationControlWidget *controls() { return &_controls; }
    QTimer *previewTimer() { return &_timer; }

    // False, having said why, when the project has no room for that many more
    // items and frame cells: a frame it refuses is not added.
    using RoomCheck = std::function<bool(qint64 items, qint64 frameCells)>;
    void setRoomCheck(RoomCheck check) { _roomCheck = std::move(check); }

public Q_SLOTS:
    // Stops the preview and shows frame 1. The block is not owned; null disables
    // the editor.
    void setAnimation(TileAnimation *anim);
    void play();
    void pause();
    void stop();

private Q_SLOTS:
    void selectionChanged();
    void changeTileState(Lumivex::Ui::ToolButton button, bool checked);
    void mediaControlButtonClicked(AnimationControlWidget::Action action, bool checked);
    void setCurrentFrame(int index);
    void animate();
    void setAnimationDelay(int delay);

private:
    void followAnimation();
    void showFrameNumber();

    QPointer<TileAnimation> _animation;
    int _currentFrame = 0;
    QPointer<TileSet> _tiles;
    BlockEditorToolBar _toolBar;
    AnimationEditor::FrameEditorWidget _frameEditor;
    QSpinBox _offsetSpin;
    ToolPalette _toolPalette;
    AnimationControlWidget _controls;
    QTimer _timer;
    RoomCheck _roomCheck;
};

} // namespace BlockEditor
