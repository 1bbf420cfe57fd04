#pragma once

#include "model/tilemap.h"

// A set map cell showing tile `index`, the cell most map tests paint with.
inline TileMap::TileData cell(int index, int offset = 0, bool rotate = false, bool flip = false, bool mirror = false)
{
    return TileMap::TileData{index, rotate, flip, mirror, offset, true};
}
