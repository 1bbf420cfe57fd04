#pragma once

namespace AnimationEditor {

// The animation editors' previews show a frame every delay + 1 ticks of 20 ms,
// so that a delay of 0 still steps instead of spinning the timer.
constexpr int PreviewTickMilliseconds = 20;

constexpr int previewInterval(int delay)
{
    return delay * PreviewTickMilliseconds + PreviewTickMilliseconds;
}

} // namespace AnimationEditor
