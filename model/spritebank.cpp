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

SpriteBank::SpriteBank(Lumivex::Sprite depth, QObject *parent)
    : QObject(parent)
    , _id(QUuid::createUuid())
    , _depth(depth)
    , _offsets(1, '\0')
    , _image(SpriteSize, SpriteSize, QImage::Format_Indexed8)
{
    _image.setColorTable({});
    _image.fill(0);
    _order.resize(count());
}

void SpriteBank::setPalette(Palette *palette)
{
    if (_palette)
        disconnect(_palette, &Palette::colourChanged, this, &SpriteBank::updateColour);
    _palette = palette;
    if (_palette) {
        connect(_palette, &Palette::colourChanged, this, &SpriteBank::updateColour);
        applyPaletteColours();
    }
}

void SpriteBank::applyPaletteColours()
{
    if (_palette)
        _image.setColorTable(_palette->colourTable());
}

void SpriteBank::updateColour(int index, const QColor &, bool)
{
    // A palette import changes every entry in turn: put in only the one that
    // changed. The signal carries the snapped colour, not the palette's own.
    if (_palette && index >= 0 && index < Palette::ColourCount && _image.colorCount() == Palette::ColourCount)
        _image.setColor(index, _palette->colour(index).rgb());
    else
        applyPaletteColours();
}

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

void SpriteBank::adoptImage(const QImage &image)
{
    // A copy gets the standard row length; only an image made over a foreign
    // buffer can have another.
    _image = image.bytesPerLine() == SpriteSize ? image : image.copy();
    applyPaletteColours();
    _order.resize(count());
}

QImage SpriteBank::spriteImage(int index, bool rotate, bool flip, bool mirror) const
{
    QImage sprite;
    if (index >= 0 && index < count()) {
        sprite = _image.copy(0, index * SpriteSize, SpriteSize, SpriteSize);
    } else {
        sprite = QImage(SpriteSize, SpriteSize, QImage::Format_Indexed8);
        sprite.setColorTable(_image.colorTable());
        sprite.fill(0);
    }
    return drawableImage(transformImage(sprite, rotate, flip, mirror));
}

QImage SpriteBank::renderSprite(int index, int paletteOffset, bool rotate, bool flip, bool mirror) const
{
    if (index < 0 || index >= count()) {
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
    const bool indexed = image.format() == QImage::Format_Indexed8;
    const bool packed = image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB;
    if (indexed || packed) {
        const int width = qMin(image.width(), SpriteSize);
        const int height = qMin(image.height(), SpriteSize);
        for (int y = 0; y < height; ++y) {
            const qint64 row = qint64(index) * SpriteSize + y;
            if (row < 0 || row >= _image.height())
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
    Q_EMIT imageChanged(index);
}

void SpriteBank::clearSprite(int index)
{
    if (index < 0 || index >= count())
        return;
    for (int y = 0; y < SpriteSize; ++y)
        std::memset(_image.scanLine(index * SpriteSize + y), 0, SpriteSize);
    Q_EMIT imageChanged(index);
}

void SpriteBank::copySprite(int from, int to)
{
    setImage(to, spriteImage(from));
    Q_EMIT imageChanged(from);
}

void SpriteBank::moveSprite(int from, int to)
{
    const int n = count();
    if (from == to || from < 0 || to < 0 || from >= n || to >= n)
        return;

    const QImage kept = spriteImage(from);
    if (from < to) {
        for (int j = from; j < to; ++j) {
            setImage(j, spriteImage(j + 1));
            Q_EMIT spriteSwapped(j, j + 1);
        }
    } else {
        for (int i = from; i > to; --i) {
            setImage(i, spriteImage(i - 1));
            Q_EMIT spriteSwapped(i, i - 1);
        }
    }
    // The bank's animations follow the move here, maps by the project.
    setImage(to, kept);
    Q_EMIT spriteSwapped(to, from);
    const quint64 entry = _order.move(from, to);
    const IndexChange change{IndexChange::Kind::Move, from, to, entry};
    for (const QPointer<SpriteAnim> &animation : allAnimations()) {
        if (animation)
            animation->renumber(change);
    }
    _indexVersion = _indexVersion.after(change);
    Q_EMIT spriteMoved(from, to);
}

bool SpriteBank::appendSprites(qint64 n)
{
    if (n <= 0)
        return true;
    const qint64 rows = qint64(_image.height()) + n * SpriteSize;
    if (rows > MaxBankRows || count() + n > MaxCount)
        return false;
    QImage grown(SpriteSize, int(rows), QImage::Format_Indexed8);
    if (grown.isNull())
        return false;
    grown.setColorTable(_image.colorTable());
    grown.fill(0);
    for (int y = 0; y < _image.height(); ++y)
        std::memcpy(grown.scanLine(y), _image.constScanLine(y), SpriteSize);
    const int first = count();
    _image = grown;
    _order.resize(count());
    // One version for the lot: the new entries are numbered on in order.
    _indexVersion =
        _indexVersion.after({IndexChange::Kind::Insert, first, first, _order.entries().at(first), int(n)});
    return true;
}

void SpriteBank::addSprite(bool emitSignal)
{
    if (!appendSprites(1))
        return;
    if (emitSignal)
        Q_EMIT countChanged();
}

void SpriteBank::deleteSprite(int index)
{
    const int n = count();
    if (index == 0 && n == 1) {
        // The last sprite stays, cleared: views showing it must follow.
        for (int y = 0; y < SpriteSize; ++y)
            std::memset(_image.scanLine(y), 0, SpriteSize);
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
    removeSpriteRows(index);
    _indexVersion = _indexVersion.after({IndexChange::Kind::Delete, index, index, entry});
    Q_EMIT spriteDeleted(index);
    Q_EMIT countChanged();
}

void SpriteBank::removeSpriteRows(int index)
{
    const int n = count();
    QImage shrunk(SpriteSize, (n - 1) * SpriteSize, QImage::Format_Indexed8);
    shrunk.setColorTable(_image.colorTable());
    shrunk.fill(0);
    int target = 0;
    for (int sprite = 0; sprite < n; ++sprite) {
        if (sprite == index)
            continue;
        for (int y = 0; y < SpriteSize; ++y)
            std::memcpy(shrunk.scanLine(target * SpriteSize + y),
                        _image.constScanLine(sprite * SpriteSize + y), SpriteSize);
        ++target;
    }
    _image = shrunk;
}

void SpriteBank::setEntryImage(quint64 entry, const QImage &image)
{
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
    const auto back = _order.reinstate(entry);
    if (!back)
        return std::nullopt;
    const int n = count();
    const int index = back->index;
    const QImage &picture = back->kept;
    QImage grown(SpriteSize, (n + 1) * SpriteSize, QImage::Format_Indexed8);
    grown.setColorTable(_image.colorTable());
    grown.fill(0);
    for (int sprite = 0; sprite < n; ++sprite) {
        const int target = sprite < index ? sprite : sprite + 1;
        for (int y = 0; y < SpriteSize; ++y)
            std::memcpy(grown.scanLine(target * SpriteSize + y), _image.constScanLine(sprite * SpriteSize + y),
                        SpriteSize);
    }
    for (int y = 0; y < qMin(picture.height(), SpriteSize); ++y)
        std::memcpy(grown.scanLine(index * SpriteSize + y), picture.constScanLine(y),
                    size_t(qMin(picture.width(), SpriteSize)));
    _image = grown;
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
    Q_EMIT structureAboutToChange();
}

void SpriteBank::endChange(const QString &text)
{
    Q_EMIT structureChanged(text);
}

QList<QPointer<SpriteAnim>> SpriteBank::animations() const
{
    return _animationOrder.values(_animations);
}

QPointer<SpriteAnim> SpriteBank::createAnimation(const QUuid &id)
{
    auto *animation = new SpriteAnim(this);
    animation->setId(id);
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
    const qsizetype length = qMin(image.bytesPerLine(), other.image.bytesPerLine());
    for (int y = 0; y < image.height(); ++y) {
        if (std::memcmp(image.constScanLine(y), other.image.constScanLine(y), size_t(length)) != 0)
            return false;
    }
    return true;
}

SpriteBank::State SpriteBank::state() const
{
    State state;
    state.image = _image.copy();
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
    Q_EMIT countChanged();
    Q_EMIT restored();
}
