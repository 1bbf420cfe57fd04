#pragma once

#include "model/mapobjecttype.h"
#include "widgets/mapobjecttypecombo.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QString>
#include <QWidget>

// The name, kind, size and delay of one animated block. The fields only
// report the user's edits; the block editor connects them to the block it shows.
class BlockEditorToolBar final : public QWidget
{
    Q_OBJECT

public:
    explicit BlockEditorToolBar(QWidget *parent = nullptr);

    // Each shows a value without reporting it: a value the field cannot show
    // (a size of 0) must not come back as an edit.
    void setName(const QString &name);
    void setBlockType(MapObjectType type);
    void setFrameWidth(int width);
    void setFrameHeight(int height);
    // A stored delay outside the usual range widens the range to take it, so
    // it shows as it is and the arrows step from it; the range stays so until
    // resetDelayRange, for the next block shown.
    void setDelay(int delay);
    void resetDelayRange();

    QString name() const { return _nameEdit.text(); }
    int frameWidth() const { return _widthSpin.value(); }
    int frameHeight() const { return _heightSpin.value(); }
    int delay() const { return _delaySpin.value(); }

    QLineEdit *nameEdit() { return &_nameEdit; }
    MapObjectTypeCombo *typeCombo() { return &_typeCombo; }
    QSpinBox *widthSpin() { return &_widthSpin; }
    QSpinBox *heightSpin() { return &_heightSpin; }
    QSpinBox *delaySpin() { return &_delaySpin; }

Q_SIGNALS:
    void nameChanged(QString name);
    void blockTypeChanged(MapObjectType type);
    void widthChanged(int width);
    void heightChanged(int height);
    void delayChanged(int delay);

private:
    QLineEdit _nameEdit;
    MapObjectTypeCombo _typeCombo;
    QSpinBox _widthSpin;
    QSpinBox _heightSpin;
    QSpinBox _delaySpin;
};
