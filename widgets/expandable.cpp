/*
 * A collapsible section built from a checkable header button and one content widget. The button's
 * toggled signal drives setExpanded, which turns the arrow and shows or hides the content.
 * Checking the button is therefore the usual way in.
 */
#include "expandable.h"

Expandable::Expandable(QWidget *parent)
    : QWidget(parent)
    , _header(this)
{
    _header.setObjectName("expandableHeader");
    _header.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _header.setArrowType(Qt::RightArrow);
    _header.setCheckable(true);
    _header.setChecked(false);
    _header.setAutoRaise(true);
    _header.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    _layout.setContentsMargins(0, 0, 0, 0);
    _layout.setSpacing(2);
    _layout.addWidget(&_header);
    setLayout(&_layout);

    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    connect(&_header, &QToolButton::toggled, this, &Expandable::setExpanded);
    // Sets the closed arrow before any content exists.
    setExpanded(false);
}

void Expandable::setWidget(QWidget *widget)
{
    if (_content)
        _layout.removeWidget(_content);
    _content = widget;
    if (widget)
        _layout.addWidget(widget);
    // New content takes the header's current state, so a section that is already open shows it at
    // once.
    setExpanded(_header.isChecked());
}

void Expandable::setTitle(const QString &title)
{
    _header.setText(title);
    setWindowTitle(title);
}

void Expandable::setExpanded(bool expanded)
{
    _header.setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    if (_content)
        _content->setVisible(expanded);
}

void Expandable::expand()
{
    // Relies on the toggled signal to run setExpanded.
    _header.setChecked(true);
}

void Expandable::collapse()
{
    _header.setChecked(false);
    // Called directly because setChecked(false) on a header that is already unchecked emits no
    // toggled signal, which would leave content shown by setExpanded(true) visible.
    setExpanded(false);
}
