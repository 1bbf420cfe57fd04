/*
 * Builds the palette dock: darken, lighten and gradient buttons and a transparency box above a
 * palette grid and a colour editor. The grid's selection sets the range _first to _last that the
 * other actions use, and a colour from the editor is written to every entry in that range. The
 * buttons and the box stay disabled until a selection arrives while a palette is set. setPalette
 * swaps the palette being edited, wires its transparency signal to this dock and reloads the
 * editor.
 */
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

    // One table drives the same setup for the three buttons.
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
        // Enabled only once a selection is made.
        entry.button->setEnabled(false);
    }
    _transparent.setText(QStringLiteral("Transparent"));
    _transparent.setToolTip(QStringLiteral("Shows the selected colour as transparent"));
    _transparent.setEnabled(false);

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
    row->addSpacing(8);
    row->addWidget(&_transparent);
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
    // clicked only: showing the palette's state must not write it back.
    connect(&_transparent, &QCheckBox::clicked, this, &PaletteWindow::setTransparent);

    setActive(false);
    // Focus given to the grid or the editor goes to the dock instead.
    _grid.setFocusProxy(this);
    _editor.setFocusProxy(this);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
}

void PaletteWindow::setPalette(QPointer<Palette> palette)
{
    // Disconnected so the old palette's transparency changes no longer refresh this dock.
    if (_palette)
        _palette->disconnect(this);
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
        _transparent.setEnabled(false);
        _transparent.setChecked(false);
        return;
    }
    // Undo and redo change the transparent entry behind the dock's back.
    connect(palette, &Palette::transparencyIndexChanged, this, [this] {
        showTransparency();
        _grid.update();
    });
    setWindowTitle(QStringLiteral("Palette: %1").arg(palette->name()));
    // The editor and the selection still described the previous palette; show
    // the new palette's entry instead, so a confirm cannot write a stale colour.
    loadEditor();
}

void PaletteWindow::colourChanged(QColor color, bool priority)
{
    if (!_palette)
        return;
    // Every entry in the selected range gets the same colour and priority.
    for (int index = _first; index <= _last; ++index)
        _palette->setColour(index, color, priority);
    _grid.update();
    Q_EMIT paletteChanged();
}

void PaletteWindow::selectionChanged(int first, int last)
{
    // An out-of-range selection is ignored and the previous one stays.
    if (first < 0 || last < first || last >= Palette::ColourCount)
        return;
    _first = first;
    _last = last;
    if (!_palette)
        return;
    _darken.setEnabled(true);
    _lighten.setEnabled(true);
    _gradient.setEnabled(first != last);
    _transparent.setEnabled(true);
    loadEditor();
}

void PaletteWindow::loadEditor()
{
    if (!_palette)
        return;
    // The editor shows the first selected entry.
    _editor.setColour(_grid.colourAt(_first), _palette->priority(_first));
    showTransparency();
}

void PaletteWindow::showTransparency()
{
    // Unchecked when there is no palette.
    _transparent.setChecked(_palette && _palette->transparencyIndex() == _first);
}

void PaletteWindow::setTransparent(bool transparent)
{
    // Unticking clears the palette's transparent entry.
    if (_palette)
        _palette->setTransparencyIndex(transparent ? _first : -1);
}

void PaletteWindow::createGradient()
{
    if (!_palette)
        return;
    const QColor start = _grid.colourAt(_first);
    const QColor end = _grid.colourAt(_last);
    // Only the entries strictly between the ends are written; the ends keep their colours.
    const int steps = _last - _first;
    // Fewer than three entries leave nothing in between.
    if (start == end || steps < 2)
        return;
    // Integer steps truncated toward zero, as the Next's colour levels are coarse anyway.
    const int red = (end.red() - start.red()) / steps;
    // Example: entry 0 black and entry 4 (255,0,0) give a red step of 63, so entries 1 to 3 get
    // red 63, 126 and 189.
    const int green = (end.green() - start.green()) / steps;
    const int blue = (end.blue() - start.blue()) / steps;
    // Written in one go, so the history's colour merge makes the whole gradient one undo step.
    for (int i = 1; i < steps; ++i) {
        const int index = _first + i;
        // Each entry keeps its own priority.
        _palette->setColour(index, QColor(start.red() + i * red, start.green() + i * green, start.blue() + i * blue),
                            _palette->priority(index));
    }
}
