#pragma once

#include "indexversion.h"
#include "orderkey.h"

#include <QHash>
#include <QList>
#include <QtGlobal>

#include <optional>
#include <utility>

// The part of EntryOrder that does not depend on what a withdrawn entry keeps:
// the entries in the list, in the order of their keys.
class EntryOrderBase
{
public:
    const QList<quint64> &entries() const { return _entries; }
    const QList<OrderKey> &keys() const { return _keys; }
    // -1 while the entry is out of the list.
    int indexOf(quint64 entry) const { return int(_entries.indexOf(entry)); }
    // The entry the next new one gets: every entry made from now on is at least this.
    quint64 nextEntry() const { return _nextEntry; }

    // A new entry at `index`, keyed between its neighbours.
    quint64 insertNew(int index);
    // Moves the entry at `from` to `to`, keyed between its new neighbours.
    quint64 move(int from, int to);
    // New entries, in order, for a list of `count` items.
    void renew(qsizetype count);
    // One entry per item of a list of `count`: those past the end go, new
    // ones are added after the last.
    void resize(qsizetype count);

protected:
    // Where an entry of that key stands among those in the list.
    int indexForKey(const OrderKey &key) const;
    std::pair<quint64, OrderKey> take(int index);
    // Puts the entry where its key places it; the index it went to.
    int place(quint64 entry, const OrderKey &key);
    // Gives the entry at `from` another key; the index that moves it to.
    int rekey(int from, const OrderKey &key);

private:
    QList<quint64> _entries;
    QList<OrderKey> _keys;
    quint64 _nextEntry = 1;
};

// The entries of a list whose undo works on entries (the tiles of a tile set,
// the sprites of a bank). An entry stays with its item while it moves; a
// withdrawn entry keeps its key and what its item held (`Kept`) until as many
// reinstatements as withdrawals put it back, where its key places it among
// the others. Only the entries live here: the list changes its own items at
// the same indexes, and its numbering.
template<typename Kept>
class EntryOrder final : public EntryOrderBase
{
public:
    struct Reinstated
    {
        int index = 0;
        Kept kept;
    };

    // The key of an entry in the list or out of it; empty when unknown.
    OrderKey key(quint64 entry) const
    {
        const int index = indexOf(entry);
        if (index >= 0)
            return keys().at(index);
        return _withdrawn.value(entry).key;
    }

    // What a withdrawn entry keeps; null when the entry is not out.
    Kept *kept(quint64 entry)
    {
        const auto withdrawn = _withdrawn.find(entry);
        return withdrawn != _withdrawn.end() ? &withdrawn->kept : nullptr;
    }
    const Kept *kept(quint64 entry) const
    {
        const auto withdrawn = _withdrawn.constFind(entry);
        return withdrawn != _withdrawn.cend() ? &withdrawn->kept : nullptr;
    }
    // Lets the list bring what its withdrawn entries keep up to date, as a
    // palette change does.
    template<typename Function>
    void forEachKept(Function function)
    {
        for (Withdrawn &withdrawn : _withdrawn)
            function(withdrawn.kept);
    }

    // Takes the entry at `index` out, with what its item held and one step keeping it out.
    quint64 withdraw(int index, const Kept &kept)
    {
        auto [entry, key] = take(index);
        _withdrawn.insert(entry, {kept, 1, std::move(key)});
        return entry;
    }
    // One more step keeping out an entry that is out already; false, changing
    // nothing, when it is not out.
    bool holdOut(quint64 entry)
    {
        const auto withdrawn = _withdrawn.find(entry);
        if (withdrawn == _withdrawn.end())
            return false;
        ++withdrawn->count;
        return true;
    }
    // One step less keeping the entry out; when none is left, it is back at
    // its key: where, and what it kept.
    std::optional<Reinstated> reinstate(quint64 entry)
    {
        const auto withdrawn = _withdrawn.find(entry);
        if (withdrawn == _withdrawn.end() || --withdrawn->count > 0)
            return std::nullopt;
        Withdrawn back = std::move(*withdrawn);
        _withdrawn.erase(withdrawn);
        return Reinstated{place(entry, back.key), std::move(back.kept)};
    }

    // Gives an entry another key; the move, when the entry is in the list and
    // the key places it elsewhere.
    std::optional<IndexChange> setKey(quint64 entry, const OrderKey &key)
    {
        const auto withdrawn = _withdrawn.find(entry);
        if (withdrawn != _withdrawn.end()) {
            withdrawn->key = key;
            return std::nullopt;
        }
        const int from = indexOf(entry);
        if (from < 0 || key.isEmpty())
            return std::nullopt;
        const int to = rekey(from, key);
        if (from == to)
            return std::nullopt;
        return IndexChange{IndexChange::Kind::Move, from, to, entry};
    }

private:
    struct Withdrawn
    {
        Kept kept;
        int count = 0;
        OrderKey key;
    };
    QHash<quint64, Withdrawn> _withdrawn;
};
