/*
 * A bold label with 10 pixels above it and none below; its side margins are kept.
 */
#include "sectionheader.h"

SectionHeader::SectionHeader(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    QMargins margins = contentsMargins();
    margins.setTop(10);
    margins.setBottom(0);
    setContentsMargins(margins);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
}
