/*
 * Edits a map's new width and height beside its current size, and picks an anchor from a 3 x 3
 * grid of checkable buttons. Each button's id in the exclusive group is its Qt alignment, so the
 * checked id, kept in _anchor, says which side or corner the old content stays against. validate
 * refuses a size over MaxCells cells, but only when that size is also larger than the current map.
 */
#include "resizemapdialog.h"

#include "themediconengine.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>

#include <array>

namespace {

struct AnchorButton
{
    const char *icon;
    int alignment;
};

// Row-major order: entry position sits at row position / 3, column position % 3, so entry 5 is the
// middle-right (East) cell.
constexpr std::array<AnchorButton, 9> anchorButtons = {{
    {":Arrow/NW", Qt::AlignTop | Qt::AlignLeft},
    {":Arrow/N", Qt::AlignTop | Qt::AlignHCenter},
    {":Arrow/NE", Qt::AlignTop | Qt::AlignRight},
    {":Arrow/W", Qt::AlignVCenter | Qt::AlignLeft},
    {":Arrow/Centre", Qt::AlignVCenter | Qt::AlignHCenter},
    {":Arrow/E", Qt::AlignVCenter | Qt::AlignRight},
    {":Arrow/SW", Qt::AlignBottom | Qt::AlignLeft},
    {":Arrow/S", Qt::AlignBottom | Qt::AlignHCenter},
    {":Arrow/SE", Qt::AlignBottom | Qt::AlignRight},
}};

} // namespace

ResizeMapDialog::ResizeMapDialog(QWidget *parent)
    : DialogBase(parent)
    , _currentWidth(new QLabel("0", this))
    , _currentHeight(new QLabel("0", this))
    , _width(new QSpinBox(this))
    , _height(new QSpinBox(this))
    , _anchors(new QButtonGroup(this))
{
    setTitle("Resize Map");
    setContentsMargins(0, 0, 0, 0);

    // 65535 x 65535 does not fit in an int, so cell counts below are computed in qint64.
    _width->setRange(1, 65535);
    _height->setRange(1, 65535);

    auto *widthRow = new QHBoxLayout();
    widthRow->addWidget(_currentWidth, 1, Qt::AlignRight);
    widthRow->addWidget(_width, 1, Qt::AlignRight);
    auto *heightRow = new QHBoxLayout();
    heightRow->addWidget(_currentHeight, 1, Qt::AlignRight);
    heightRow->addWidget(_height, 1, Qt::AlignRight);

    auto *grid = new QGridLayout();
    grid->setSpacing(1);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setAlignment(Qt::AlignCenter);
    _anchors->setExclusive(true);
    for (int position = 0; position < int(anchorButtons.size()); ++position) {
        const AnchorButton &entry = anchorButtons[position];
        auto *button = new QPushButton(this);
        button->setCheckable(true);
        button->setFixedSize(32, 32);
        button->setIcon(themedIcon(entry.icon));
        button->setIconSize(QSize(32, 32));
        _anchors->addButton(button, entry.alignment);
        grid->addWidget(button, position / 3, position % 3);
    }
    // The starting _anchor must be one of the nine alignment ids, or button() has no button to
    // check.
    _anchors->button(_anchor)->setChecked(true);

    addRow("Width", widthRow);
    addRow("Height", heightRow);
    addRow("Position", grid);

    connect(_anchors, &QButtonGroup::idClicked, this, &ResizeMapDialog::setAnchor);
}

void ResizeMapDialog::setAnchor(int anchor)
{
    // An id outside the nine is stored but leaves the buttons as they were.
    _anchor = anchor;
    // Keep the grid in step when the anchor is set from outside.
    if (QAbstractButton *button = _anchors->button(anchor); button && !button->isChecked())
        button->setChecked(true);
}

void ResizeMapDialog::setMapSize(const QSize &size)
{
    _currentSize = size;
    _currentWidth->setText(QString("%1").arg(size.width()));
    _currentHeight->setText(QString("%1").arg(size.height()));
    _width->setMinimum(1);
    // The spin boxes clamp into 1..65535, so a size of 0 shows as 1.
    _width->setValue(size.width());
    _height->setMinimum(1);
    _height->setValue(size.height());
}

QSize ResizeMapDialog::mapSize() const
{
    return QSize(_width->value(), _height->value());
}

QString ResizeMapDialog::tooManyCells(const QSize &size)
{
    // The English locale groups digits with commas: a 2000 x 1000 request ends with "would be
    // 2,000,000".
    const QLocale locale(QLocale::English);
    return QString("A map can hold at most %1 cells (1024 x 1024);\n%2 x %3 would be %4.")
        .arg(locale.toString(MaxCells))
        .arg(size.width())
        .arg(size.height())
        .arg(locale.toString(qint64(size.width()) * size.height()));
}

bool ResizeMapDialog::validate()
{
    const QSize size = mapSize();
    const qint64 cells = qint64(size.width()) * size.height();
    // A negative current dimension counts as 0.
    const qint64 currentCells =
        qint64(qMax(_currentSize.width(), 0)) * qMax(_currentSize.height(), 0);
    // Both tests must hold, so a map already over the limit may keep its size or shrink: when both
    // exceed MaxCells, 1500 x 1000 passes against a current 2000 x 1000, and 2500 x 1000 is
    // refused.
    if (cells > MaxCells && cells > currentCells) {
        setMessage(tooManyCells(size));
        return false;
    }
    return true;
}
