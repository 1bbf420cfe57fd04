#pragma once

#include <QObject>

// Keeps Undo and Redo from running while a mouse gesture is open. An undo in
// the middle of a stroke changes the document under the stroke, and the step
// the stroke records on release would then hold a state the user never made.
// An editor arms the guard on a press and disarms it on the release; while it
// is armed the undo and redo keys are swallowed application-wide, so no undo
// action fires. The release of the last held button anywhere disarms it too:
// a gesture whose release goes elsewhere (into a context menu opened by the
// press) must not leave undo switched off.
class GestureGuard final : public QObject
{
    Q_OBJECT

public:
    explicit GestureGuard(QObject *parent = nullptr);
    ~GestureGuard() override;

    void arm();
    void disarm();
    bool isArmed() const { return _armed; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool _armed = false;
};
