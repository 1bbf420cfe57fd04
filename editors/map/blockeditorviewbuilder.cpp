#include "blockeditorviewbuilder.h"

#include "blockeditorview.h"

#include "model/tileanimation.h"

namespace BlockEditor {

ViewBuilder::ViewBuilder(View *view)
    : QObject(view)
    , _view(view)
{
}

void ViewBuilder::buildLayout()
{
    if (!_view)
        return;
    _view->_animationList.setContentsMargins(0, 0, 0, 0);
    _view->addWidget(&_view->_animationList);
    _view->addWidget(_view->_editor);
    // Nothing to edit until a block is chosen in the list.
    _view->_editor->setEnabled(false);
}

void ViewBuilder::wireUp()
{
    if (!_view)
        return;
    View *view = _view;
    AnimationEditor::AnimationListWidget *list = &view->_animationList;
    connect(list, &AnimationEditor::AnimationListWidget::addRequested, view, &View::addNewAnimation);
    connect(list, &AnimationEditor::AnimationListWidget::removeRequested, view, &View::deleteAnimation);
    connect(list, &AnimationEditor::AnimationListWidget::selectedItemChanged, view, [view](Animation *animation) {
        if (view->_editor)
            view->_editor->setAnimation(qobject_cast<TileAnimation *>(animation));
    });
    connect(list, &AnimationEditor::AnimationListWidget::cloneRequested, view, &View::cloneAnimation);
}

} // namespace BlockEditor
