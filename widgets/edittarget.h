#pragma once

// The views that take the Edit menu's commands implement this beside their
// widget class; the document controller finds it by a dynamic cast.
class EditTarget
{
public:
    virtual ~EditTarget() = default;

    virtual void cut() = 0;
    virtual void copy() = 0;
    virtual void paste() = 0;
    virtual void selectAll() = 0;
    virtual void selectNone() = 0;
};
