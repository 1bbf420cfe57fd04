/*
 * Puts the block list beside a block editor for one block set and handles the list's add, clone
 * and delete requests. Add and clone first call hasRoomFor, which reports a refusal through error.
 * They run with _changingSet set, so followBlockSet ignores the set's own change signal while the
 * view lists the new block itself, selected. Delete asks a question first, then hands the block to
 * the deletion callback, or has the set delete it when there is none. followBlockSet brings the
 * list in line with the set after changes made elsewhere.
 */
#include "blockeditorview.h"

#include "blockeditorviewbuilder.h"

#include "model/tileanimation.h"

#include <QScopedValueRollback>

namespace BlockEditor {

namespace {

QMessageBox::StandardButton askWithMessageBox(QWidget *parent, const QString &title, const QString &text)
{
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No);
}

} // namespace

View::View(QPointer<MapObjects> blocks, QWidget *parent)
    : QSplitter(Qt::Horizontal, parent)
    , _blocks(std::move(blocks))
    , _animationList(AnimationEditor::AnimationListWidget::Buttons | AnimationEditor::AnimationListWidget::ContextMenu)
    , _editor(new AnimationEditorWidget(this))
    , _question(askWithMessageBox)
{
    {
        ViewBuilder builder(this);
        builder.buildLayout();
        builder.wireUp();
    }
    // Frames added in the editor go through the same room check, and a refusal is reported through
    // the same error signal.
    _editor->setRoomCheck([this](qint64 items, qint64 frameCells) { return hasRoomFor(items, frameCells); });
    if (_blocks) {
        connect(_blocks, &MapObjects::animationsChanged, this, &View::followBlockSet);
        _editor->setTiles(_blocks->tileSet());
        QList<QPointer<Animation>> listed;
        // Copies into base-class pointers for the list; setAnimations skips entries that are
        // already null.
        for (const QPointer<TileAnimation> &animation : _blocks->animations())
            listed.append(animation.data());
        _animationList.setAnimations(listed);
    }
    // The list takes what its names need, as far as the editor leaves room.
    setSizes({_animationList.preferredWidth(), widget(1)->minimumSizeHint().width()});
}

View::~View()
{
    // The list outlives the editor pointer while members are destroyed; its
    // last selection change must not reach the editor.
    _animationList.disconnect(this);
    if (_editor)
        _editor->stop();
}

void View::setQuestion(Question question)
{
    // An empty function falls back to the message box, so _question is never empty when
    // deleteAnimation calls it.
    _question = question ? std::move(question) : Question(askWithMessageBox);
}

bool View::hasRoomFor(qint64 items, qint64 frameCells)
{
    // With no room check set, there is always room.
    const QString problem = _roomCheck ? _roomCheck(items, frameCells) : QString();
    if (problem.isEmpty())
        return true;
    Q_EMIT error(problem);
    return false;
}

void View::addNewAnimation()
{
    // A new block has one frame of one cell.
    if (!_blocks || !hasRoomFor(2, 1))
        return;
    QPointer<TileAnimation> animation;
    {
        // The rollback restores the previous value when the scope ends, so the flag covers only
        // the set's own change.
        const QScopedValueRollback changing(_changingSet, true);
        animation = _blocks->addAnimation(QStringLiteral("New Object"));
    }
    if (!animation)
        return;
    // A new block has no frame until its maker gives it one.
    animation->addFrame();
    _animationList.addAnimation(animation, true);
    Q_EMIT animationAdded(animation);
}

void View::cloneAnimation(Animation *animation)
{
    if (!animation || !_blocks)
        return;
    const qint64 frames = animation->frameCount();
    // Each frame counts as one item plus its cells. For example, 3 frames of 2×2 ask for 4 items
    // and 12 cells.
    if (!hasRoomFor(1 + frames, qint64(animation->size().width()) * animation->size().height() * frames))
        return;
    QPointer<TileAnimation> copy;
    {
        const QScopedValueRollback changing(_changingSet, true);
        copy = _blocks->cloneAnimation(animation->id());
    }
    if (!copy)
        return;
    _animationList.addAnimation(copy, true);
    Q_EMIT animationAdded(copy);
}

void View::deleteAnimation()
{
    const QPointer<TileAnimation> animation = qobject_cast<TileAnimation *>(_animationList.currentAnimation());
    // The editor lets go of the block before the question, so nothing edits or previews it while
    // the user decides.
    if (_editor) {
        _editor->stop();
        _editor->setAnimation(nullptr);
    }
    if (!animation)
        return;

    const QMessageBox::StandardButton answer = _question(
        this, QStringLiteral("Delete?"), QStringLiteral("Are you sure you want to remove this animation?"));
    // The question runs an event loop in which the block may have gone.
    if (!animation)
        return;
    // On any answer other than Yes, the editor gets the same block back; the list keeps its
    // selection.
    if (answer != QMessageBox::Yes) {
        if (_editor)
            _editor->setAnimation(animation);
        return;
    }

    // Sent while the block is still listed and still in the set.
    Q_EMIT animationRemoved(animation);
    const QUuid id = animation->id();
    _animationList.removeAnimation(id);
    // The callback takes precedence; the set deletes the block only when no callback is set.
    if (_deletion)
        _deletion(animation);
    else if (_blocks)
        _blocks->deleteAnimation(id);
}

void View::followBlockSet()
{
    // Skipped while the view itself is changing the set, since add and clone list the block their
    // own way.
    if (!_blocks || _changingSet)
        return;
    // First drops listed ids that the set no longer has, then lists the set's blocks that are
    // missing, without selecting them.
    for (const QUuid &id : _animationList.animationIds()) {
        if (!_blocks->animation(id))
            _animationList.removeAnimation(id);
    }
    for (const QPointer<TileAnimation> &animation : _blocks->animations()) {
        if (animation && !_animationList.findItem(animation->id()))
            _animationList.addAnimation(animation, false);
    }
}

} // namespace BlockEditor
