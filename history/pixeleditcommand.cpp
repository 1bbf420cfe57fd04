#include "pixeleditcommand.h"

#include "documentlog.h"
#include "spritebankcommand.h"
#include "tilesetcommand.h"

#include "model/spritebank.h"
#include "model/tileset.h"

#include <QPointer>

#include <algorithm>
#include <utility>

class PixelEditCommand::Target
{
public:
    virtual ~Target() = default;
    // Writes what the owner has with the edit applied or not.
    virtual void show(bool applied) = 0;
    // Takes in a newer edit of the same thing; false when it is not one.
    virtual bool absorb(Target &newer) = 0;
    // Whether the edits taken in so far ended where they started, as a palette
    // offset stepped up and back does, and the log gives the entry that
    // without them too; such an edit leaves the log.
    virtual bool undoesItself() { return false; }
    virtual QObject *document() const { return nullptr; }
    virtual qint64 keptBytes() const = 0;
};

namespace {

// The parts of an image an edit changed. Merged edits are kept one after
// the other; edits of the same parts, as scrolls are, keep the first's
// before and the last's after, or only the first's before when they are
// edits of every pixel.
class ImageParts final : public PixelEditCommand::Target
{
public:
    ImageParts(const KeptPixels &kept, PixelEditCommand::Read read, PixelEditCommand::Apply apply,
               PixelEditCommand::Patch patch)
        : _edits{kept}
        , _read(std::move(read))
        , _apply(std::move(apply))
        , _patch(std::move(patch))
    {
    }

    void show(bool applied) override
    {
        // Undone last edit first. In place, not copied: an edit of every
        // pixel trades its picture with the one it writes.
        const qsizetype count = _edits.size();
        const auto edit = [&](qsizetype n) -> KeptPixels & { return _edits[applied ? n : count - 1 - n]; };
        bool patched = bool(_patch);
        for (qsizetype n = 0; n < count && patched; ++n)
            patched = _patch(edit(n), applied);
        if (patched || !_read || !_apply)
            return;
        // Nothing shows the image: its picture is written as a whole.
        QImage picture = _read();
        bool written = false;
        for (qsizetype n = 0; n < count; ++n)
            written = edit(n).write(picture, applied) || written;
        if (written)
            _apply(picture);
    }

    bool absorb(Target &newer) override
    {
        auto *parts = dynamic_cast<ImageParts *>(&newer);
        if (!parts)
            return false;
        const KeptPixels &last = parts->_edits.constLast();
        if (_edits.size() == 1 && parts->_edits.size() == 1 && _edits.constFirst().rects() == last.rects()
            && _edits.constFirst().pictureSize() == last.pictureSize())
            _edits.first() = KeptPixels::joined(_edits.constFirst(), last);
        else
            _edits += parts->_edits;
        return true;
    }

    qint64 keptBytes() const override
    {
        qint64 bytes = 0;
        for (const KeptPixels &kept : _edits)
            bytes += kept.keptBytes();
        return bytes;
    }

private:
    QList<KeptPixels> _edits;
    PixelEditCommand::Read _read;
    PixelEditCommand::Apply _apply;
    PixelEditCommand::Patch _patch;
};

// How many changes made without a step wrote the entry: a sprite bank has
// none that write a sprite it holds.
quint64 unrecordedChanges(const TileSet *set, quint64 entry)
{
    return set->unrecordedChanges(entry);
}

quint64 unrecordedChanges(const SpriteBank *, quint64)
{
    return 0;
}

qint64 pictureBytes(const QImage &image)
{
    return image.sizeInBytes();
}

qint64 pictureBytes(const TileSetLog::Picture &picture)
{
    return picture.image.sizeInBytes();
}

// One entry's picture in its set's log. Set is TileSet or SpriteBank, Log
// its log, Value what the log keeps of a picture.
template<typename Set, typename Log, typename Value>
class EntryPicture final : public PixelEditCommand::Target
{
public:
    using Write = void (*)(Set *, quint64, const Value &);
    using Read = Value (*)(const Set *, quint64);

    EntryPicture(Set *set, quint64 entry, const Value &before, const Value &after, Write write, Read read)
        : _set(set)
        , _log(documentLog<Log>(set))
        , _entry(entry)
        , _step(_log->pictures.add(entry, before, after, unrecordedChanges(set, entry)))
        , _before(before)
        , _after(after)
        , _write(write)
        , _read(read)
    {
    }

    void show(bool applied) override
    {
        if (!_set) {
            _log->pictures.set(_entry, _step, applied);
            return;
        }
        const Value now = _read(_set, _entry);
        const quint64 unrecorded = unrecordedChanges(_set.data(), _entry);
        _write(_set, _entry, _log->pictures.set(_entry, _step, applied, &now, unrecorded));
    }

    bool absorb(Target &newer) override
    {
        auto *picture = dynamic_cast<EntryPicture *>(&newer);
        if (!picture || picture->_log != _log || picture->_entry != _entry)
            return false;
        _log->pictures.drop(_entry, _step);
        _step = picture->_step;
        _after = picture->_after;
        return true;
    }

    bool undoesItself() override
    {
        // Undone under it, a step of another stack left the entry what this
        // one's undo must go back past: the step stays.
        if (!_log->pictures.same(_before, _after)
            || !_log->pictures.same(_log->pictures.without(_entry, _step), _after))
            return false;
        _log->pictures.drop(_entry, _step);
        return true;
    }

    QObject *document() const override { return _set.data(); }

    qint64 keptBytes() const override { return pictureBytes(_before) + pictureBytes(_after); }

private:
    QPointer<Set> _set;
    std::shared_ptr<Log> _log;
    quint64 _entry;
    int _step;
    Value _before;
    Value _after;
    Write _write;
    Read _read;
};

using TilePicture = EntryPicture<TileSet, TileSetLog, TileSetLog::Picture>;
using SpritePicture = EntryPicture<SpriteBank, SpriteBankLog, QImage>;

} // namespace

PixelEditCommand::PixelEditCommand(const QString &text, const KeptPixels &kept, Read read, Apply apply,
                                   const QVariant &mergeKey, Kind kind, Patch patch)
    : PixelEditCommand(text, std::make_unique<ImageParts>(kept, std::move(read), std::move(apply), std::move(patch)),
                       mergeKey, kind)
{
}

PixelEditCommand::PixelEditCommand(const QString &text, std::unique_ptr<Target> target, const QVariant &mergeKey,
                                   Kind kind)
    : QUndoCommand(text)
    , _target(std::move(target))
    , _mergeKey(mergeKey)
    , _kind(kind)
{
}

PixelEditCommand::~PixelEditCommand() = default;

PixelEditCommand *PixelEditCommand::tileEdit(const QString &text, TileSet *tileSet, int index, const QImage &before,
                                             const QImage &after, const QVariant &mergeKey, Kind kind)
{
    const int offset = tileSet ? tileSet->tileOffset(index) : 0;
    return tileEdit(text, tileSet, index, before, offset, after, offset, mergeKey, kind);
}

PixelEditCommand *PixelEditCommand::tileEdit(const QString &text, TileSet *tileSet, int index, const QImage &before,
                                             int beforeOffset, const QImage &after, int afterOffset,
                                             const QVariant &mergeKey, Kind kind)
{
    if (!tileSet || index < 0 || index >= tileSet->count())
        return nullptr;
    auto write = [](TileSet *set, quint64 entry, const TileSetLog::Picture &picture) {
        set->setEntryPicture(entry, picture.image, picture.offset);
    };
    auto read = [](const TileSet *set, quint64 entry) {
        const TileSet::TileRecord record = set->entryPicture(entry);
        return TileSetLog::Picture{record.image, record.offset};
    };
    return new PixelEditCommand(text,
                                std::make_unique<TilePicture>(tileSet, tileSet->entries().at(index),
                                                              TileSetLog::Picture{before, beforeOffset},
                                                              TileSetLog::Picture{after, afterOffset}, write, read),
                                mergeKey, kind);
}

PixelEditCommand *PixelEditCommand::spriteEdit(const QString &text, SpriteBank *bank, int index, const QImage &before,
                                               const QImage &after, const QVariant &mergeKey, Kind kind)
{
    if (!bank || index < 0 || index >= bank->count())
        return nullptr;
    auto write = [](SpriteBank *set, quint64 entry, const QImage &image) { set->setEntryImage(entry, image); };
    auto read = [](const SpriteBank *set, quint64 entry) { return set->entryImage(entry); };
    return new PixelEditCommand(
        text, std::make_unique<SpritePicture>(bank, bank->entries().at(index), before, after, write, read), mergeKey,
        kind);
}

void PixelEditCommand::undo()
{
    _target->show(false);
    _applied = false;
}

void PixelEditCommand::redo()
{
    if (std::exchange(_applied, true))
        return;   // the canvas already shows the edit
    _target->show(true);
}

int PixelEditCommand::id() const
{
    return _kind;
}

QObject *PixelEditCommand::changedDocument() const
{
    return _target->document();
}

qint64 PixelEditCommand::keptBytes() const
{
    return _target->keptBytes();
}

bool PixelEditCommand::mergeWith(const QUndoCommand *other)
{
    const auto *newer = dynamic_cast<const PixelEditCommand *>(other);
    if (!newer || newer->_kind != _kind || _kind == NoMerge || newer->_mergeKey != _mergeKey)
        return false;
    if (!_target->absorb(*newer->_target))
        return false;
    // Offsets stepped up and back again: the stack drops the step.
    if (_kind == Offset && _target->undoesItself())
        setObsolete(true);
    return true;
}
