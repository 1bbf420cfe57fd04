#include "mapdialog.h"

#include "resizemapdialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

MapDialog::MapDialog(QWidget *parent)
    : DialogBase(parent)
    , _name(new QLineEdit(this))
    , _tileSets(new QComboBox(this))
    , _width(new QSpinBox(this))
    , _height(new QSpinBox(this))
{
    setTitle("Create a new Map");

    _name->setPlaceholderText("Map Name");
    _width->setRange(40, 9999);
    _width->setValue(40);
    _width->setAlignment(Qt::AlignLeft);
    _height->setRange(32, 9999);
    _height->setValue(32);
    _height->setAlignment(Qt::AlignLeft);

    addRow("Name", _name);
    addRow("Width", _width);
    addRow("Height", _height);
    addRow("Tile set", _tileSets);

    _name->setFocus(Qt::OtherFocusReason);
}

bool MapDialog::validate()
{
    if (_name->text().isEmpty()) {
        setMessage("Name is required");
        return false;
    }
    // By index, not text: a tile set may carry an empty name.
    if (_tileSets->currentIndex() < 0) {
        setMessage("Select a tile set");
        return false;
    }
    QSize size(_width->value(), _height->value());
    // The same cap as a resize: each spin box alone allows far more cells than
    // a map can be drawn with or a project file can hold.
    if (qint64(size.width()) * size.height() > ResizeMapDialog::MaxCells) {
        setMessage(ResizeMapDialog::tooManyCells(size));
        return false;
    }
    Q_EMIT accepted(_name->text(), _tileSets->currentData(Qt::UserRole).toUuid(), size);
    return true;
}

void MapDialog::show(QList<QPointer<TileSet>> sets, const QUuid &current)
{
    setMessage(QString());
    _name->clear();
    _tileSets->clear();
    for (const QPointer<TileSet> &set : std::as_const(sets)) {
        if (set)
            _tileSets->addItem(set->name(), set->id());
    }
    _tileSets->setCurrentIndex(qMax(_tileSets->findData(current), 0));
    open();
}
