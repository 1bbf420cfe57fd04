#include "palettewindow.h"

#include "widgets/themediconengine.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

PaletteWindow::PaletteWindow(QWidget *parent)
    : DockWidget(parent)
{
    setWindowTitle(QStringLiteral("Palette Editor"));
    setMessage(QStringLiteral("No palette selected"));
    setObjectName(QStringLiteral("paletteWindow"));
    setWindowIcon(themedIcon(QStringLiteral(":/Palette")));

    const struct
    {
        QPushButton *button;
        const char *icon;
        const char *toolTip;
    } buttons[] = {
        {&_darken, ":/Darken", "Darkens the selected colour(s)"},
        {&_lighten, ":/Lighten", "Lightens the selected colour(s)"},
        {&_gradient, ":/Gradient", "Create a gradient"},
    };
    for (const auto &entry : buttons) {
        entry.button->setIcon(themedIcon(QString::fromLatin1(entry.icon)));
        entry.button->setIconSize(QSize(24, 24));
        entry.button->setToolTip(QString::fromLatin1(entry.toolTip));
        entry.button->setEnabled(false);
    }

    // The scroll area owns the content widget; the members are reparented into it.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("paletteWidget"));
    auto *column = new QVBoxLayout(content);
    auto *row = new QHBoxLayout;
    row->setSpacing(1);
    row->setAlignment(Qt::AlignLeft);
    row->addWidget(&_darken);
    row->addWidget(&_lighten);
    row->addWidget(&_gradient);
    column->addLayout(row);
    column->addWidget(&_grid);
    column->addWidget(&_editor);
    column->addStretch();
    setContentWidget(content);

    connect(&_editor, &ColourEditor::colourChanged, this, &PaletteWindow::colourChanged);
    connect(&_grid, &PaletteGrid::selectionChanged, this, &PaletteWindow::selectionChanged);
    connect(&_darken, &QPushButton::pressed, &_editor, &ColourEditor::darken);
    connect(&_lighten, &QPushButton::pressed, &_editor, &ColourEditor::lighten);
    connect(&_gradient, &QPushButton::pressed, this, &PaletteWindow::createGradient);

    setActive(false);
    _grid.setFocusProxy(this);
    _editor.setFocusProxy(this);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
}

void PaletteWindow::setPalette(QPointer<Palette> palette)
{
    _palette = palette;
    _grid.setPalette(palette);
    _grid.setEnabled(palette);
    _editor.setEnabled(palette);
    setActive(palette);
    if (!palette) {
        setWindowTitle(QStringLiteral("Palette Editor"));
        _darken.setEnabled(false);
        _lighten.setEnabled(false);
        _gradient.setEnabled(false);
        return;
    }
    setWindowTitle(QStringLiteral("Palette: %1").arg(palette->name()));
    // The editor and the selection still described the previous palette; show
    // the new palette's entry instead, so a confirm cannot write a stale colour.
    loadEditor();
}

void PaletteWindow::colourChanged(QColor color, bool priority)
{
    if (!_palette)
        return;
    for (int index = _first; index <= _last; ++index)
        _palette->setColour(index, color, priority);
    _grid.update();
    Q_EMIT paletteChanged();
}

void PaletteWindow::selectionChanged(int first, int last)
{
    if (first < 0 || last < first || last >= Palette::ColourCount)
        return;
    _first = first;
    _last = last;
    if (!_palette)
        return;
    _darken.setEnabled(true);
    _lighten.setEnabled(true);
    _gradient.setEnabled(first != last);
    loadEditor();
}

void PaletteWindow::loadEditor()
{
    if (_palette)
        _editor.setColour(_grid.colourAt(_first), _palette->priority(_first));
}

void PaletteWindow::createGradient()
{
    if (!_palette)
        return;
    const QColor start = _grid.colourAt(_first);
    const QColor end = _grid.colourAt(_last);
    const int steps = _last - _first;
    if (start == end || steps < 2)
        return;
    // Integer steps truncated toward zero, as the Next's colour levels are coarse anyway.
    const int red = (end.red() - start.red()) / steps;
    const int green = (end.green() - start.green()) / steps;
    const int blue = (end.blue() - start.blue()) / steps;
    // Written in one go, so the history's colour merge makes the whole gradient one undo step.
    for (int i = 1; i < steps; ++i) {
        const int index = _first + i;
        _palette->setColour(index, QColor(start.red() + i * red, start.green() + i * green, start.blue() + i * blue),
                            _palette->priority(index));
    }
}
