/*
 * Keeps every sprite of a bank as consecutive 16-row slices of one Indexed8 image, with _count
 * sprites in use and spare rows beyond them. An entry order gives each sprite a stable entry
 * number and an order key. Edits write pixel rows in place, emit per-index signals, renumber the
 * bank's animations, including withdrawn ones, and advance the index version. Between beginChange
 * and endChange, noteOverwrite records earlier pictures and moves record earlier keys for the undo
 * recorder. Entry methods let undo and redo withdraw, reinstate and rekey sprites without
 * renumbering. The palette's colours are copied into the image's colour table and kept current
 * through colourChanged.
 */
#include "spritebank.h"

#include "nximage.h"
#include "palette.h"
#include "spriteanim.h"

#include <QRgb>

#include <cstring>
#include <limits>

namespace {

// QImage keeps a pointer per row; stay well inside what it can allocate.
constexpr qint64 MaxBankRows = std::numeric_limits<int>::max() / 8;

} // namespace

// A new bank holds one cleared sprite and an empty colour table until a palette is set.
SpriteBank::SpriteBank(Lumivex::Sprite depth, QObject *parent)
    : QObject(parent)
    , _id(QUuid::createUuid())
    , _depth(depth)
    , _offsets(1, '\0')
    , _image(SpriteSize, SpriteSize, QImage::Format_Indexed8)
{
    _image.setColorTable({});
    _image.fill(0);
    // _order must hold exactly count() entries. Every path that changes _count resizes it,
    // withdraws from it or reinstates into it to match.
    _order.resize(count());
}

// The old connection is always dropped before connecting, so setting the same palette again never
// connects updateColour twice. paletteChanged fires only when the pointer really differs.
void SpriteBank::setPalette(Palette *palette)
{
    const bool other = palette != _palette;
    if (_palette)
        disconnect(_palette, &Palette::colourChanged, this, &SpriteBank::updateColour);
    _palette = palette;
    if (_palette) {
        connect(_palette, &Palette::colourChanged, this, &SpriteBank::updateColour);
        applyPaletteColours();
    }
    if (other)
        Q_EMIT paletteChanged();
}

// Without a palette, the image keeps whatever colour table it already had.
void SpriteBank::applyPaletteColours()
{
    if (_palette)
        _image.setColorTable(_palette->colourTable());
}

// The single-entry path needs the image to hold a full table already. Before any palette was
// applied, or for an index out of range, the whole table is copied instead.
void SpriteBank::updateColour(int index, const QColor &, bool)
{
    // A palette import changes every entry in turn: put in only the one that
    // changed. The signal carries the snapped colour, not the palette's own.
    if (_palette && index >= 0 && index < Palette::ColourCount && _image.colorCount() == Palette::ColourCount)
        _image.setColor(index, _palette->colour(index).rgb());
    else
        applyPaletteColours();
}

// The checks run in order and the first failure wins, so error holds one message; on success it is
// set empty. For example, a 16x40 image fails the height test, because 40 % 16 = 8.
bool SpriteBank::isValidBankImage(const QImage &image, QString *error)
{
    QString problem;
    if (image.isNull())
        problem = tr("The sprite image is empty.");
    else if (image.format() != QImage::Format_Indexed8)
        problem = tr("The sprite image is not an indexed 8-bit image.");
    else if (image.width() != SpriteSize)
        problem = tr("The sprite image is %1 pixels wide, not %2.").arg(image.width()).arg(SpriteSize);
    else if (image.height() % SpriteSize != 0)
        problem = tr("The sprite image is %1 pixels high, which is not a whole number of %2-pixel sprites.")
                      .arg(image.height())
                      .arg(SpriteSize);
    else if (image.height() / SpriteSize > MaxCount)
        problem = tr("The sprite image holds %1 sprites; a sprite bank holds at most %2.")
                      .arg(image.height() / SpriteSize)
                      .arg(MaxCount);
    if (error)
        *error = problem;
    return problem.isEmpty();
}

bool SpriteBank::setBankImage(const QImage &image, QString *error)
{
    if (!isValidBankImage(image, error))
        return false;
    adoptImage(image);
    return true;
}

// While a change is open, every current sprite is noted before the image is replaced, since any
// row may differ afterwards. _count comes from the new height, so a 48-row image gives 3 sprites
// and no spare room.
void SpriteBank::adoptImage(const QImage &image)
{
    if (_change.open) {
        for (int index = 0; index < _count; ++index)
            noteOverwrite(index);
    }
    // A copy gets the standard row length; only an image made over a foreign
    // buffer can have another.
    _image = image.bytesPerLine() == SpriteSize ? image : image.copy();
    _count = _image.height() / SpriteSize;
    applyPaletteColours();
    _order.resize(count());
}

QImage SpriteBank::image() const
{
    // This is a deep copy of only the used rows. It leaves out the spare room that reserveRows
    // keeps, and _image stays unshared.
    return _image.copy(0, 0, SpriteSize, _count * SpriteSize);
}

QImage SpriteBank::spriteImage(int index, bool rotate, bool flip, bool mirror) const
{
    QImage sprite;
    // An index outside the bank gives a cleared sprite that carries the bank's colour table.
    if (index >= 0 && index < count()) {
        sprite = _image.copy(0, index * SpriteSize, SpriteSize, SpriteSize);
    } else {
        sprite = QImage(SpriteSize, SpriteSize, QImage::Format_Indexed8);
        sprite.setColorTable(_image.colorTable());
        sprite.fill(0);
    }
    return drawableImage(transformImage(sprite, rotate, flip, mirror));
}

// For 4-bit sprites only the low nibble counts, and paletteOffset picks a block of 16 entries.
// With offset 3, bankBits is 48, so pixel 0x25 becomes 5 | 48 = 53. The & 0xFF wraps the offset,
// so 17 acts like 1 and -1 like 15. 8-bit sprites ignore the offset. A pixel equal to the
// transparency index (8-bit), or whose low nibble equals its low nibble (4-bit; the default 227
// gives 3), stays transparent. So does a colour past the table's end, such as every colour when no
// palette has been set.
QImage SpriteBank::renderSprite(int index, int paletteOffset, bool rotate, bool flip, bool mirror) const
{
    if (index < 0 || index >= count()) {
        // The log is mutable, which lets this const method record the miss.
        _missingSprites.report(index, count());
        return {};
    }

    const QList<QRgb> table = _image.colorTable();
    const qsizetype tableSize = table.size();
    const int bankBits = (paletteOffset * 16) & 0xFF;
    const int transparentNibble = _transparencyIndex & 0x0F;

    QImage output(SpriteSize, SpriteSize, QImage::Format_ARGB32);
    output.fill(Qt::transparent);
    for (int y = 0; y < SpriteSize; ++y) {
        const uchar *source = _image.constScanLine(index * SpriteSize + y);
        auto *line = reinterpret_cast<QRgb *>(output.scanLine(y));
        for (int x = 0; x < SpriteSize; ++x) {
            const int pixel = source[x];
            int colour = -1;
            if (_depth == Lumivex::EightBit) {
                if (pixel != _transparencyIndex)
                    colour = pixel;
            } else if ((pixel & 0x0F) != transparentNibble) {
                colour = (pixel & 0x0F) | bankBits;
            }
            if (colour >= 0 && colour < tableSize)
                line[x] = table.at(colour) | 0xFF000000u;
        }
    }
    return transformImage(output, rotate, flip, mirror);
}

void SpriteBank::setImage(int index, const QImage &image)
{
    // Only a sprite inside the bank is noted. imageChanged is still emitted for any index, while
    // writeSprite writes nothing outside the bank.
    if (index >= 0 && index < _count)
        noteOverwrite(index);
    writeSprite(index, image);
    Q_EMIT imageChanged(index);
}

// Copies at most the top-left 16x16 of the picture, and a smaller picture leaves the rest of the
// sprite as it was. Indexed8 rows are copied byte for byte, mono pixels go through pixelIndex and
// become 0 or 1, and any other format writes nothing. The row is computed in 64 bits, so an index
// near INT_MAX cannot wrap into a valid row.
void SpriteBank::writeSprite(int index, const QImage &image)
{
    const bool indexed = image.format() == QImage::Format_Indexed8;
    const bool packed = image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB;
    if (indexed || packed) {
        const int width = qMin(image.width(), SpriteSize);
        const int height = qMin(image.height(), SpriteSize);
        for (int y = 0; y < height; ++y) {
            const qint64 row = qint64(index) * SpriteSize + y;
            if (row < 0 || row >= qint64(_count) * SpriteSize)
                continue;
            uchar *target = _image.scanLine(int(row));
            if (indexed) {
                std::memcpy(target, image.constScanLine(y), size_t(width));
            } else {
                for (int x = 0; x < width; ++x)
                    target[x] = uchar(image.pixelIndex(x, y));
            }
        }
    }
}

// Records each entry's picture at most once per change, so the oldest picture is the one kept.
// Entries that were made or reinstated during the change are skipped, because there is no earlier
// picture of theirs to restore.
void SpriteBank::noteOverwrite(int index)
{
    if (!_change.open || index < 0 || index >= _count)
        return;
    const quint64 entry = _order.entries().at(index);
    if (madeInChange(entry) || _change.noted.contains(entry))
        return;
    _change.noted.insert(entry);
    _change.overwritten.append({entry, _image.copy(0, index * SpriteSize, SpriteSize, SpriteSize)});
}

bool SpriteBank::madeInChange(quint64 entry) const
{
    // firstNew is the entry number that was next when the change began, so any entry at or past it
    // was created during the change.
    return entry >= _change.firstNew || _change.reinstated.contains(entry);
}

OrderKey SpriteBank::keyBeforeChange(quint64 entry) const
{
    if (_change.open && madeInChange(entry))
        return {};
    // Moves store an entry's old key the first time it moves. An entry that has not moved still
    // holds its starting key, so entryKey answers for it.
    return _change.keys.value(entry, entryKey(entry));
}

void SpriteBank::clearSprite(int index)
{
    if (index < 0 || index >= count())
        return;
    noteOverwrite(index);
    // Rows are exactly 16 bytes apart, so a sprite is SpriteBytes contiguous bytes and one memset
    // clears it.
    std::memset(_image.scanLine(index * SpriteSize), 0, SpriteBytes);
    Q_EMIT imageChanged(index);
}

void SpriteBank::copySprite(int from, int to)
{
    // This goes through setImage, so the target is noted in an open change before it is painted
    // over.
    setImage(to, spriteImage(from));
    Q_EMIT imageChanged(from);
}

void SpriteBank::moveSprite(int from, int to)
{
    const int n = count();
    if (from == to || from < 0 || to < 0 || from >= n || to >= n)
        return;

    // The entries move with their pictures: no picture of an entry changes,
    // so the open change notes none, only the key the move takes.
    if (_change.open) {
        const quint64 moved = _order.entries().at(from);
        if (!madeInChange(moved) && !_change.keys.contains(moved))
            _change.keys.insert(moved, _order.keys().at(from));
    }
    // The pixels and the entry all move before anyone hears of it: a listener
    // that writes a sprite back meanwhile, as the editor's canvas does, finds
    // every entry with its own picture.
    uchar *bits = _image.bits();
    // The moving sprite is saved first, because the memmove overwrites its slot.
    const QByteArray kept(reinterpret_cast<const char *>(bits) + qsizetype(from) * SpriteBytes, SpriteBytes);
    // The ranges overlap, which is why memmove is used. Moving from 1 to 3 shifts sprites 2 and 3
    // up one slot, then the saved bytes land in slot 3.
    if (from < to)
        std::memmove(bits + qsizetype(from) * SpriteBytes, bits + qsizetype(from + 1) * SpriteBytes,
                     size_t(to - from) * SpriteBytes);
    else
        std::memmove(bits + qsizetype(to + 1) * SpriteBytes, bits + qsizetype(to) * SpriteBytes,
                     size_t(from - to) * SpriteBytes);
    std::memcpy(bits + qsizetype(to) * SpriteBytes, kept.constData(), SpriteBytes);
    // _order.move returns the moved entry. It travels in the IndexChange, so animations and the
    // version know which sprite moved.
    const quint64 entry = _order.move(from, to);
    // For a move from 1 to 3, the signals report swaps (1,2) and (2,3), then a final (3,1), each
    // with imageChanged for the slot.
    if (from < to) {
        for (int j = from; j < to; ++j) {
            Q_EMIT imageChanged(j);
            Q_EMIT spriteSwapped(j, j + 1);
        }
    } else {
        for (int i = from; i > to; --i) {
            Q_EMIT imageChanged(i);
            Q_EMIT spriteSwapped(i, i - 1);
        }
    }
    // The bank's animations follow the move here, maps by the project.
    Q_EMIT imageChanged(to);
    Q_EMIT spriteSwapped(to, from);
    const IndexChange change{IndexChange::Kind::Move, from, to, entry};
    // allAnimations includes withdrawn animations, so they still name the right sprites when an
    // undo brings them back.
    for (const QPointer<SpriteAnim> &animation : allAnimations()) {
        if (animation)
            animation->renumber(change);
    }
    // The version advances only after the animations are renumbered, so listeners of spriteMoved
    // see both in step.
    _indexVersion = _indexVersion.after(change);
    Q_EMIT spriteMoved(from, to);
}

bool SpriteBank::reserveRows(qint64 rows)
{
    // Rows already allocated are enough, and this never shrinks the image.
    if (rows <= _image.height())
        return true;
    if (rows > MaxBankRows)
        return false;
    // Half as much again, so that a run of appends copies the bank a few times, not once each.
    const qint64 limit = qMin(MaxBankRows, qint64(MaxCount) * SpriteSize);
    // With 64 rows held and 80 needed, room = max(80, min(limit, 96)) = 96 rows, or six sprites.
    // limit is MaxCount * 16 = 1,000,000 rows.
    const qint64 room = qMax(rows, qMin(limit, qint64(_image.height()) * 3 / 2));
    QImage grown(SpriteSize, int(room), QImage::Format_Indexed8);
    if (grown.isNull())
        return false;
    grown.setColorTable(_image.colorTable());
    // Only the bytes of _count sprites are copied. The new spare rows start unset, so
    // appendSprites and reinstateEntry clear or fill them before use.
    std::memcpy(grown.bits(), _image.constBits(), size_t(_count) * SpriteBytes);
    _image = grown;
    return true;
}

bool SpriteBank::appendSprites(qint64 n)
{
    if (n <= 0)
        return true;
    const qint64 rows = (qint64(_count) + n) * SpriteSize;
    // Every limit is checked before anything changes, so a failed append leaves count, order and
    // version as they were.
    if (rows > MaxBankRows || count() + n > MaxCount || !reserveRows(rows))
        return false;
    const int first = count();
    // Clearing is needed: spare rows may be unset, or may still hold pixels of a deleted sprite
    // left by removeSpriteRows.
    std::memset(_image.scanLine(first * SpriteSize), 0, size_t(n) * SpriteBytes);
    _count = int(first + n);
    _order.resize(count());
    // One version for the lot: the new entries are numbered on in order.
    _indexVersion =
        _indexVersion.after({IndexChange::Kind::Insert, first, first, _order.entries().at(first), int(n)});
    return true;
}

void SpriteBank::addSprite(bool emitSignal)
{
    // A failed append emits nothing.
    if (!appendSprites(1))
        return;
    if (emitSignal)
        Q_EMIT countChanged();
}

void SpriteBank::deleteSprite(int index)
{
    const int n = count();
    // This check comes before the range check, so the bank never drops below one sprite.
    if (index == 0 && n == 1) {
        // The last sprite stays, cleared: views showing it must follow.
        noteOverwrite(0);
        std::memset(_image.scanLine(0), 0, SpriteBytes);
        Q_EMIT imageChanged(0);
        return;
    }
    if (index < 0 || index >= n)
        return;

    // Kept for the undo of the deletion.
    const quint64 entry = _order.withdraw(index, spriteImage(index));
    // Animations kept out of the bank follow too, so that they come back right.
    for (const QPointer<SpriteAnim> &animation : allAnimations()) {
        if (animation)
            animation->removeIndex(index);
    }
    // Rows go after the animations have dropped the index, and the version changes before
    // spriteDeleted, so each listener sees the new numbering.
    removeSpriteRows(index);
    _indexVersion = _indexVersion.after({IndexChange::Kind::Delete, index, index, entry});
    Q_EMIT spriteDeleted(index);
    Q_EMIT countChanged();
}

void SpriteBank::removeSpriteRows(int index)
{
    // Shifts the later sprites up one slot; deleting 2 of 5 moves sprites 3 and 4. The old last
    // slot keeps its bytes as spare room. The caller keeps _order in step.
    uchar *bits = _image.bits();
    std::memmove(bits + qsizetype(index) * SpriteBytes, bits + qsizetype(index + 1) * SpriteBytes,
                 size_t(_count - index - 1) * SpriteBytes);
    --_count;
}

void SpriteBank::setEntryImage(quint64 entry, const QImage &image)
{
    // An entry in the bank goes through setImage, so it is noted and signalled. A withdrawn entry
    // only has its kept picture replaced, with no signal, and an unknown entry is ignored.
    const int index = indexOfEntry(entry);
    if (index >= 0) {
        setImage(index, image);
        return;
    }
    if (QImage *kept = _order.kept(entry))
        *kept = image;
}

QImage SpriteBank::entryImage(quint64 entry) const
{
    const int index = indexOfEntry(entry);
    if (index >= 0)
        return spriteImage(index);
    if (const QImage *kept = _order.kept(entry))
        return *kept;
    return {};
}

std::optional<IndexChange> SpriteBank::withdrawEntry(quint64 entry)
{
    if (_order.holdOut(entry))
        return std::nullopt;
    const int index = indexOfEntry(entry);
    // A bank holding one sprite refuses, like deleteSprite.
    if (index < 0 || count() == 1)
        return std::nullopt;
    _order.withdraw(index, spriteImage(index));
    removeSpriteRows(index);
    const IndexChange change{IndexChange::Kind::Delete, index, index, entry};
    _indexVersion = _indexVersion.after(change);
    Q_EMIT countChanged();
    Q_EMIT restored();
    return change;
}

std::optional<IndexChange> SpriteBank::reinstateEntry(quint64 entry)
{
    // back gives the index that the entry's key places it at, together with its kept picture.
    const auto back = _order.reinstate(entry);
    if (!back)
        return std::nullopt;
    const int index = back->index;
    const QImage &picture = back->kept;
    // The same test as appendSprites is not made here; only the memory must be there.
    if (!reserveRows((qint64(_count) + 1) * SpriteSize)) {
        // Out of memory: the entry stays out, as it was.
        _order.withdraw(index, picture);
        return std::nullopt;
    }
    // Marking the entry as reinstated makes madeInChange true for it, so later paints in this
    // change do not note it.
    if (_change.open)
        _change.reinstated.insert(entry);
    uchar *bits = _image.bits();
    // Opens a slot by shifting sprites from index on down one place. The slot is then cleared, so
    // parts of a small picture that writeSprite leaves unwritten read as 0.
    std::memmove(bits + qsizetype(index + 1) * SpriteBytes, bits + qsizetype(index) * SpriteBytes,
                 size_t(_count - index) * SpriteBytes);
    std::memset(bits + qsizetype(index) * SpriteBytes, 0, SpriteBytes);
    ++_count;
    writeSprite(index, picture);
    const IndexChange change{IndexChange::Kind::Insert, index, index, entry};
    _indexVersion = _indexVersion.after(change);
    Q_EMIT countChanged();
    Q_EMIT restored();
    return change;
}

void SpriteBank::announceEntryChanges()
{
    Q_EMIT countChanged();
    Q_EMIT restored();
}

std::optional<IndexChange> SpriteBank::setEntryKey(quint64 entry, const OrderKey &key)
{
    const std::optional<IndexChange> change = _order.setKey(entry, key);
    if (!change)
        return std::nullopt;
    // The order has already moved the entry, so the pictures follow through setImage. A move from
    // 4 to 1 copies 3 to 4, 2 to 3 and 1 to 2, then the kept picture to 1. Each write is noted in
    // an open change and signalled.
    const int from = change->from;
    const int to = change->to;
    const QImage kept = spriteImage(from);
    const int step = from < to ? 1 : -1;
    for (int k = from; k != to; k += step)
        setImage(k, spriteImage(k + step));
    setImage(to, kept);
    _indexVersion = _indexVersion.after(*change);
    Q_EMIT restored();
    return change;
}

void SpriteBank::beginChange()
{
    // Leftovers of any earlier change are dropped first.
    _change = {};
    _change.open = true;
    // From here on, any entry numbered at or past the next free number counts as made by this
    // change.
    _change.firstNew = _order.nextEntry();
    Q_EMIT structureAboutToChange();
}

void SpriteBank::endChange(const QString &text)
{
    Q_EMIT structureChanged(text);
    // The record is cleared only after structureChanged, so listeners can still read
    // overwrittenInChange and keyBeforeChange.
    _change = {};
}

QList<QPointer<SpriteAnim>> SpriteBank::animations() const
{
    return _animationOrder.values(_animations);
}

QPointer<SpriteAnim> SpriteBank::createAnimation(const QUuid &id)
{
    auto *animation = new SpriteAnim(this);
    animation->setId(id);
    // An existing animation with the same id is destroyed and replaced, and arrive is called again
    // for that id.
    if (QPointer<SpriteAnim> previous = _animations.value(id))
        delete previous.data();
    _animations.insert(id, animation);
    _animationOrder.arrive(id);
    Q_EMIT animationsChanged();
    return animation;
}

QPointer<SpriteAnim> SpriteBank::addAnimation()
{
    auto *animation = new SpriteAnim(this);
    if (QPointer<AnimationFrame> frame = animation->frame(0))
        frame->setCellIndex(0, 0, 0);
    _animations.insert(animation->id(), animation);
    _animationOrder.arrive(animation->id());
    Q_EMIT animationsChanged();
    return animation;
}

void SpriteBank::deleteAnimation(const QUuid &id)
{
    if (!_animations.contains(id))
        return;
    // The animation is not destroyed. It stays a child of the bank and is still renumbered through
    // allAnimations. _animationOrder keeps its id.
    const QPointer<SpriteAnim> animation = _animations.take(id);
    if (animation)
        _withdrawnAnimations.insert(id, {animation, 1});
    Q_EMIT animationDeleted(id);
    Q_EMIT animationsChanged();
}

QList<QPointer<SpriteAnim>> SpriteBank::allAnimations() const
{
    QList<QPointer<SpriteAnim>> all = _animations.values();
    for (const WithdrawnAnimation &withdrawn : _withdrawnAnimations)
        all.append(withdrawn.animation);
    return all;
}

bool SpriteBank::withdrawAnimation(const QUuid &id)
{
    const auto withdrawn = _withdrawnAnimations.find(id);
    if (withdrawn != _withdrawnAnimations.end()) {
        // Counts nest. Withdraw takes it out (count 1), a second withdraw gives count 2 and
        // returns false, reinstate gives count 1 and returns false, and a second reinstate brings
        // it back and returns true.
        ++withdrawn->count;
        return false;
    }
    const QPointer<SpriteAnim> animation = _animations.value(id);
    if (!animation)
        return false;
    _animations.remove(id);
    _withdrawnAnimations.insert(id, {animation, 1});
    Q_EMIT animationsChanged();
    return true;
}

bool SpriteBank::reinstateAnimation(const QUuid &id)
{
    const auto withdrawn = _withdrawnAnimations.find(id);
    if (withdrawn == _withdrawnAnimations.end() || --withdrawn->count > 0)
        return false;
    const QPointer<SpriteAnim> animation = withdrawn->animation;
    // The record is dropped once the count reaches zero, even when the animation cannot come back
    // because it is gone or its id is taken.
    _withdrawnAnimations.erase(withdrawn);
    if (!animation || _animations.contains(id))
        return false;
    _animations.insert(id, animation);
    Q_EMIT animationsChanged();
    return true;
}

bool SpriteBank::State::operator==(const State &other) const
{
    if (image.size() != other.image.size() || image.format() != other.image.format()
        || image.colorTable() != other.image.colorTable() || animations != other.animations)
        return false;
    // Only the shorter row length is compared, so padding past the pixels never counts. Both
    // images already have the same width here.
    const qsizetype length = qMin(image.bytesPerLine(), other.image.bytesPerLine());
    for (int y = 0; y < image.height(); ++y) {
        if (std::memcmp(image.constScanLine(y), other.image.constScanLine(y), size_t(length)) != 0)
            return false;
    }
    return true;
}

SpriteBank::State SpriteBank::state() const
{
    // Only animations in the bank are captured. Withdrawn ones are left out, and restore leaves
    // any animation the state lacks untouched.
    State state;
    state.image = image();
    for (auto it = _animations.cbegin(); it != _animations.cend(); ++it) {
        if (it.value())
            state.animations.insert(it.key(), it.value()->state());
    }
    return state;
}

void SpriteBank::restore(const State &state)
{
    // A snapshot is always one of our own images; the check only guards the invariant.
    // The palette may have changed since the snapshot was taken, so its
    // colours are applied again.
    if (isValidBankImage(state.image))
        adoptImage(state.image);
    for (auto it = _animations.cbegin(); it != _animations.cend(); ++it) {
        if (it.value() && state.animations.contains(it.key()))
            it.value()->restore(state.animations.value(it.key()));
    }
    Q_EMIT picturesReplaced();
    Q_EMIT countChanged();
    Q_EMIT restored();
}
