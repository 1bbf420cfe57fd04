#pragma once

// Every merge id of the undo commands. QUndoStack merges only commands whose
// ids are equal and not -1, so keeping them in one place stops two kinds of
// command from merging into each other by accident.
enum UndoId : int {
    NoMergeId = -1,
    PixelScrollId = 1,
    TileOffsetId = 2,
    PaletteColourId = 1001,
    TileAnimationFramesId = 1002,
    SpriteAnimationFramesId = 1003,
};
