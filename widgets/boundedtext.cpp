#include "boundedtext.h"

#include <QFontMetrics>

namespace {

// More characters than any line of a box or dialog has room for.
constexpr qsizetype LaidOutCharacters = 160;

} // namespace

bool isLayoutControl(char32_t character)
{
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

QString shortLine(const QString &text, qsizetype characters)
{
    QString line = text.left(qMax<qsizetype>(characters, 1));
    if (line.size() < text.size()) {
        if (line.back().isHighSurrogate())
            line.chop(1);
        line += QChar(0x2026);
    }
    QString shown;
    shown.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar unit = line.at(i);
        if (unit.isHighSurrogate() && i + 1 < line.size() && line.at(i + 1).isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(unit, line.at(i + 1));
            if (isLayoutControl(code))
                shown += QChar::ReplacementCharacter;
            else
                shown += QStringView(line).mid(i, 2);
            ++i;
        } else if (unit.isSurrogate() || isLayoutControl(unit.unicode())) {
            shown += QChar::ReplacementCharacter;
        } else {
            shown += unit;
        }
    }
    return shown;
}

QString boundedLine(const QString &text, const QFont &font, int width)
{
    const QFontMetrics metrics(font);
    return metrics.elidedText(shortLine(text, LaidOutCharacters), Qt::ElideRight, width);
}
