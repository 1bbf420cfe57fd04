#pragma once

#include <QLabel>

// A heading that opens a group of rows on a preferences page.
class SectionHeader final : public QLabel
{
    Q_OBJECT

public:
    explicit SectionHeader(const QString &text, QWidget *parent = nullptr);
};
