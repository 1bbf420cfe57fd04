#pragma once

#include "basepreferencespage.h"
#include "lazydialog.h"

#include <QCheckBox>
#include <QColor>
#include <QColorDialog>
#include <QPushButton>
#include <QSpinBox>

// How map editors show their maps: checker board, grid colours and lines,
// grid size and the magnification a new map opens at.
class MapEditorPage final : public BasePreferencesPage
{
    Q_OBJECT

public:
    explicit MapEditorPage(QWidget *parent = nullptr);

    bool checkerBoard() const { return _checkerBoard.isChecked(); }
    bool overlayGrid() const { return _overlayGrid.isChecked(); }
    int gridSize() const { return _gridSize.value(); }
    int defaultZoom() const { return _defaultZoom.value(); }
    QColor gridColour1() const { return _gridColour1; }
    QColor gridColour2() const { return _gridColour2; }

    QJsonObject save() override;
    // Missing or mistyped keys keep the current values; numbers are clamped to
    // the spin boxes' ranges and colours that do not parse are ignored.
    void load(const QJsonObject &object) override;

public Q_SLOTS:
    // index 1 or 2: which grid colour the colour dialog edits.
    void showColourPicker(int index);
    void setFirstGridColour(QColor colour);
    void setSecondGridColour(QColor colour);

private:
    QIcon swatch(const QColor &colour) const;

    QCheckBox _checkerBoard;
    QPushButton _colourButton1;
    QPushButton _colourButton2;
    QCheckBox _overlayGrid;
    QSpinBox _gridSize;
    QSpinBox _defaultZoom;
    QColor _gridColour1 = QColor(64, 64, 64);
    QColor _gridColour2 = QColor(80, 80, 80);
    LazyDialog<QColorDialog> _colourDialog;
};
