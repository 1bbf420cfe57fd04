#pragma once

#include <QMetaType>
#include <QObject>

// Enumerations shared by the model, the editors and the shell.
namespace Lumivex {
Q_NAMESPACE

enum ImageMode : int {
    Layer2_256x192 = 0,
    Layer2_320x256 = 1,
    Layer2_640x256 = 2,
    LoRes_128x96 = 3,
};
Q_ENUM_NS(ImageMode)

// The colour depth of a sprite bank; fixed once the bank is made.
enum Sprite : int {
    FourBit = 0,
    EightBit = 1,
};
Q_ENUM_NS(Sprite)

// Where rows or columns are added or removed.
enum Position : int {
    Begin = 0,
    End = 1,
};
Q_ENUM_NS(Position)

namespace Ui {
Q_NAMESPACE

enum ToolButton {
    Draw = 0,
    Line = 1,
    Rectangle = 2,
    RectangleFill = 3,
    Circle = 4,
    CircleFill = 5,
    Select = 6,
    Paste = 7,
    Fill = 8,
    Pick = 9,
    _end_toggles = 10,
    Resize = 11,
    Grid = 12,
    ZoomIn = 13,
    ZoomOut = 14,
    RotateCW = 15,
    RotateCCW = 16,
    MoveUp = 17,
    MoveDown = 18,
    MoveLeft = 19,
    MoveRight = 20,
    Cut = 21,
    Copy = 22,
    Crop = 23,
    Erase = 24,
    Flip = 25,
    Mirror = 26,
    PaintPalette = 27,
    Open = 28,
    Save = 29,
    AnimPlay = 30,
    AnimStop = 31,
    ExpandToFit = 32,
    PlaceAnim = 33,
    PlaceSprite = 34,
    ShrinkToFit = 35,
    ToggleViewport = 36,
};
Q_ENUM_NS(ToolButton)

enum ImageType {
    Ula = 0,
    UlaPlus = 1,
    Offset16 = 2,
    Full256 = 3,
    Undefined = 4,
};
Q_ENUM_NS(ImageType)

enum class Direction {
    None,
    North,
    NorthEast,
    East,
    SouthEast,
    South,
    SouthWest,
    West,
    NorthWest,
};
Q_ENUM_NS(Direction)

enum DialogPosition {
    TopCentre = 0,
    Default = TopCentre,
    RightOf = 1,
    LeftOf = 2,
    Above = 3,
    Below = 4,
};
Q_ENUM_NS(DialogPosition)

} // namespace Ui
} // namespace Lumivex
