#pragma once

#include "animationlistwidget.h"
#include "blockanimationeditorwidget.h"

#include "model/mapobjects.h"

#include <QMessageBox>
#include <QPointer>
#include <QSplitter>

#include <functional>

class Animation;
class TileAnimation;

namespace BlockEditor {

class ViewBuilder;

// The block editor tab of one block set: its blocks listed on the left, the
// block chosen there edited on the right. It adds, clones and deletes the
// blocks of the set but never deletes the set itself.
class View final : public QSplitter
{
    Q_OBJECT

public:
    // Asks a yes-or-no question; the block editor asks before it deletes.
    using Question = std::function<QMessageBox::StandardButton(QWidget *parent, const QString &title,
                                                               const QString &text)>;

    View(QPointer<MapObjects> blocks, QWidget *parent = nullptr);
    ~View() override;

    QPointer<MapObjects> blocks() const { return _blocks; }
    AnimationEditor::AnimationListWidget *animationList() { return &_animationList; }
    AnimationEditorWidget *editor() const { return _editor; }

    // An empty question goes back to the message box.
    void setQuestion(Question question);

    // Deletes a block the user confirmed, as an undo step; without one the
    // block set deletes it for good.
    using Deletion = std::function<void(TileAnimation *block)>;
    void setDeletion(Deletion deletion) { _deletion = std::move(deletion); }

    // Why the project has no room for that many more items (blocks and
    // frames) and frame cells; empty when it has. A refused new or cloned
    // block, or frame, is not made, and error says why.
    using RoomCheck = std::function<QString(qint64 items, qint64 frameCells)>;
    void setRoomCheck(RoomCheck check) { _roomCheck = std::move(check); }

Q_SIGNALS:
    void animationAdded(TileAnimation *animation);
    // The user confirmed the deletion; the block is still in the list and the set.
    void animationRemoved(TileAnimation *animation);
    void error(QString message);

private Q_SLOTS:
    void addNewAnimation();
    void deleteAnimation();
    void cloneAnimation(Animation *animation);

private:
    friend class ViewBuilder;

    // Lists the blocks an undo or redo put back into the set or took out of it.
    void followBlockSet();
    // False, having said why, when the project has no room for the growth.
    bool hasRoomFor(qint64 items, qint64 frameCells);

    QPointer<MapObjects> _blocks;
    AnimationEditor::AnimationListWidget _animationList;
    QPointer<AnimationEditorWidget> _editor;
    Question _question;
    Deletion _deletion;
    RoomCheck _roomCheck;
    // Set while the view changes the set itself and lists the change its own way.
    bool _changingSet = false;
};

} // namespace BlockEditor
