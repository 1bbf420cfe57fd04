#pragma once

#include <QList>
#include <QtGlobal>

// A place in the order of a list's entries that no other edit of the list
// moves: entries are kept sorted by their keys, a new entry gets a key between
// its neighbours', and an entry taken out keeps its key, so it comes back
// where it was among the others whatever happened to the list meanwhile.
// Digits compare in order, a missing digit as 0; a key never ends in 0.
using OrderKey = QList<quint16>;

// A key after `before` and before `after`, for the entry `entry`: an empty
// `before` is the start, an empty `after` the end. The entry ends the key, so
// two entries placed between the same neighbours never share one.
OrderKey orderKeyBetween(const OrderKey &before, const OrderKey &after, quint64 entry);
// Keys for `count` entries in order, after `last` when it is given. With
// `entries` (one per key), each key ends in its entry, as in orderKeyBetween.
QList<OrderKey> orderKeys(qsizetype count, const OrderKey &last = {}, const QList<quint64> &entries = {});
