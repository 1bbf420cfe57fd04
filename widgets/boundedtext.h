#pragma once

#include <QString>

class QFont;

// Texts from outside the program (the update server's replies and feed) are
// shown through these, so that no such text can make a label or box larger
// than the screen, cost seconds to lay out, or write its own lines into it.

// Line breaks, direction overrides and other characters that change how a
// text is laid out instead of showing.
bool isLayoutControl(char32_t character);

// `text` with every layout control, and every lone half of a surrogate pair,
// replaced by U+FFFD: what a terminal or a viewer would obey is shown instead.
QString withoutControls(const QString &text);

// The start of `text` as one line of at most `characters` characters, the
// ellipsis that ends a cut text included; layout controls show as U+FFFD. The
// cost follows `characters`, not the length of `text`.
QString shortLine(const QString &text, qsizetype characters);

// The short line of `text`, elided on the right to `width` pixels in `font`.
QString boundedLine(const QString &text, const QFont &font, int width);
