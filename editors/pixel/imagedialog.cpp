/*
 * Builds and runs the "New Image" form. The constructor fills the resolution list once, storing
 * each mode's number as item data. show() clears the message and name and rebuilds the palette
 * list every time the dialog opens. validate() turns the choices into the accepted signal. The
 * first two palette entries carry no data, so validate() maps them by their position in the list.
 */
#include "imagedialog.h"

ImageDialog::ImageDialog(QWidget *parent)
    : DialogBase(parent)
    , _resolution(new QComboBox(this))
    , _palette(new QComboBox(this))
    , _name(new QLineEdit(this))
{
    setTitle(QStringLiteral("New Image"));
    _name->setPlaceholderText(QStringLiteral("Enter a name..."));
    _resolution->addItem(QStringLiteral("256x192 256 colours"), int(Lumivex::Layer2_256x192));
    _resolution->addItem(QStringLiteral("320x256 256 colours"), int(Lumivex::Layer2_320x256));
    _resolution->addItem(QStringLiteral("640x256 16 colours"), int(Lumivex::Layer2_640x256));
    _resolution->addItem(QStringLiteral("128x96 256 colours"), int(Lumivex::LoRes_128x96));
    addRow(QStringLiteral("Name"), _name);
    addRow(QStringLiteral("Resolution"), _resolution);
    addRow(QStringLiteral("Use Palette"), _palette);
}

void ImageDialog::show(QList<QPointer<Palette>> palettes)
{
    setMessage(QString());
    _name->clear();
    _palette->clear();
    _palette->addItem(QStringLiteral("* Create a new empty palette"));
    _palette->addItem(QStringLiteral("* Default Next colours"));
    // Palettes already destroyed come back as null pointers and are skipped, so every entry from
    // index 2 on holds a live palette with its id as data.
    for (const QPointer<Palette> &palette : palettes)
        if (palette)
            _palette->addItem(palette->name(), palette->id());
    open();
    _name->setFocus(Qt::OtherFocusReason);
}

bool ImageDialog::validate()
{
    const QString name = _name->text();
    // An empty name returns false with a message and emits nothing.
    if (name.isEmpty()) {
        setMessage(QStringLiteral("Please enter a name"));
        return false;
    }
    // The mode is read back from the item data stored in the constructor, not parsed from the
    // text.
    const auto mode = Lumivex::ImageMode(_resolution->currentData().toInt());
    QUuid palette;
    // Index 0 leaves the id null, index 1 gets the fixed default id, and index 2 and above get
    // that palette's own id.
    if (_palette->currentIndex() == 1)
        palette = QUuid(QStringLiteral("{00000000-0000-0000-0000-000000000001}"));
    else if (_palette->currentIndex() > 1)
        palette = _palette->currentData().toUuid();
    Q_EMIT accepted(name, mode, palette);
    return true;
}
