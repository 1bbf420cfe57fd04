#include "blockeditorviewbuilder.h"

#include "blockeditorview.h"

#include "model/tileanimation.h"

#include "widgets/verticalscrollarea.h"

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
    // The editor keeps the width of its fields and buttons and scrolls when
    // the tab is short.
    auto *pane = new VerticalScrollArea(_view->_editor);
    pane->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    _view->addWidget(pane);
    _view->setStretchFactor(0, 0);
    _view->setStretchFactor(1, 1);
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
