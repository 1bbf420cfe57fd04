#pragma once

#include "model/animation.h"
#include "model/indexversion.h"

#include <QList>

// The cells of animation frames name tiles or sprites by index, and follow
// the structural changes of their list as map cells do: renumbered by every
// insert, delete and move, shown as 0 while what they named is gone, and kept
// by their animation until an undo brings it back.
namespace FrameCells {

// Renumbers a state's cells by a change made in the numbering `was`. A cell
// whose entry goes shows 0 and joins `cleared`, unless the animation keeps
// it already. True when a cell changed.
bool renumber(const Animation &animation, Animation::State &state, const IndexChange &change,
              const IndexVersion &was, QList<Animation::WithheldCell> &cleared);

// The same from the numbering `from` to `to`, whatever lies between them.
bool translate(const Animation &animation, Animation::State &state, const IndexVersion &from,
               const IndexVersion &to, QList<Animation::WithheldCell> &cleared);

// The animation follows a change made now, in the numbering `was`.
void follow(Animation &animation, const IndexChange &change, const IndexVersion &was);

// Puts back the kept cells whose tile or sprite exists again in `now`, and
// keeps the others.
void putBack(Animation &animation, const IndexVersion &now);

} // namespace FrameCells
