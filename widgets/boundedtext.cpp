/*
 * Cleans outside text for display: layout controls and unpaired surrogate halves become U+FFFD,
 * and a long text is cut to a character count before any pixel elision, so the work is bounded by
 * that count.
 */
#include "boundedtext.h"

#include <QFontMetrics>

namespace {

// More characters than any line of a box or dialog has room for.
constexpr qsizetype LaidOutCharacters = 160;

} // namespace

bool isLayoutControl(char32_t character)
{
    // Other_Control covers CR and LF, and Other_Format covers direction overrides and zero-width
    // marks.
    switch (QChar::category(character)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

QString withoutControls(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        // A pair is judged by its full code point, so format characters outside the basic plane
        // are caught too.
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(unit, text.at(i + 1));
            if (isLayoutControl(code))
                shown += QChar::ReplacementCharacter;
            else
                shown += QStringView(text).mid(i, 2);
            ++i;
        } else if (unit.isSurrogate() || isLayoutControl(unit.unicode())) {
            shown += QChar::ReplacementCharacter;
        } else {
            shown += unit;
        }
    }
    return shown;
}

QString shortLine(const QString &text, qsizetype characters)
{
    characters = qMax<qsizetype>(characters, 1);
    if (text.size() <= characters)
        return withoutControls(text);
    // The ellipsis counts: the line is never longer than asked.
    QString line = text.left(characters - 1);
    // A high surrogate left at the cut would have no partner and become U+FFFD, so it is dropped.
    if (!line.isEmpty() && line.back().isHighSurrogate())
        line.chop(1);
    return withoutControls(line) + QChar(0x2026);
}

QString boundedLine(const QString &text, const QFont &font, int width)
{
    const QFontMetrics metrics(font);
    return metrics.elidedText(shortLine(text, LaidOutCharacters), Qt::ElideRight, width);
}
