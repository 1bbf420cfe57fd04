/*
 * Builds a page as a resizable scroll area around an empty, margin-free inner widget that receives
 * the page's rows.
 */
#include "basepreferencespage.h"

BasePreferencesPage::BasePreferencesPage(const QString &title, QWidget *parent)
    : QScrollArea(parent)
{
    setWindowTitle(title);
    auto *inner = new QWidget();
    inner->setContentsMargins(0, 0, 0, 0);
    setWidget(inner);
    setAutoFillBackground(false);
    setWidgetResizable(true);
}
