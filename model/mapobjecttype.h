#pragma once

// The kind of an animated block, stored as an int in the block and in project files.
// The block editor's chooser shows Normal as "Normal" and HorizontalPlatform as
// "Horizontal Platform".
enum MapObjectType {
    Normal = 0,
    HorizontalPlatform = 1,
};
