/*
 * Keeps two parallel lists, the entries and their order keys, with keys ascending so indexForKey
 * can binary-search them. A new or moved entry gets a key between its neighbours from
 * orderKeyBetween; take and place pull an entry out and put it back where its key falls. Entry
 * numbers come from a counter starting at 1, so they are never reused.
 */
#include "entryorder.h"

#include <algorithm>

quint64 EntryOrderBase::insertNew(int index)
{
    // The counter only rises, even across renew, so an entry number is never handed out twice.
    const quint64 entry = _nextEntry++;
    _entries.insert(index, entry);
    // An empty OrderKey is passed where there is no neighbour on that side.
    _keys.insert(index, orderKeyBetween(index > 0 ? _keys.at(index - 1) : OrderKey(),
                                        index < _keys.size() ? _keys.at(index) : OrderKey(), entry));
    return entry;
}

quint64 EntryOrderBase::move(int from, int to)
{
    const quint64 entry = _entries.takeAt(from);
    _entries.insert(to, entry);
    // The old key goes first, so the neighbours at `to` are those of the list without the moved
    // entry.
    _keys.removeAt(from);
    _keys.insert(to, orderKeyBetween(to > 0 ? _keys.at(to - 1) : OrderKey(),
                                     to < _keys.size() ? _keys.at(to) : OrderKey(), entry));
    return entry;
}

void EntryOrderBase::renew(qsizetype count)
{
    _entries.clear();
    _entries.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        _entries.append(_nextEntry++);
    _keys = orderKeys(count);
}

void EntryOrderBase::resize(qsizetype count)
{
    if (_entries.size() > count) {
        _entries.resize(count);
        _keys.resize(count);
    }
    if (_entries.size() < count) {
        QList<quint64> added;
        while (_entries.size() + added.size() < count)
            added.append(_nextEntry++);
        // The added keys follow the last existing key.
        _keys += orderKeys(added.size(), _keys.isEmpty() ? OrderKey() : _keys.last(), added);
        _entries += added;
    }
}

int EntryOrderBase::indexForKey(const OrderKey &key) const
{
    // upper_bound puts an entry whose key equals one already present after it.
    return int(std::upper_bound(_keys.cbegin(), _keys.cend(), key) - _keys.cbegin());
}

std::pair<quint64, OrderKey> EntryOrderBase::take(int index)
{
    return {_entries.takeAt(index), _keys.takeAt(index)};
}

int EntryOrderBase::place(quint64 entry, const OrderKey &key)
{
    const int index = indexForKey(key);
    _entries.insert(index, entry);
    _keys.insert(index, key);
    return index;
}

int EntryOrderBase::rekey(int from, const OrderKey &key)
{
    _keys.removeAt(from);
    const int to = indexForKey(key);
    _keys.insert(to, key);
    // QList::move shifts the entry the same way the key was removed and reinserted, keeping both
    // lists in step.
    _entries.move(from, to);
    return to;
}
