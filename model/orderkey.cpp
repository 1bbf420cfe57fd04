#include "orderkey.h"

namespace {

constexpr quint32 Base = 0x10000;

// Ends a key in its entry, and in a digit other than 0.
OrderKey finished(OrderKey key, quint64 entry)
{
    for (int shift = 48; shift >= 0; shift -= 16)
        key.append(quint16(entry >> shift));
    key.append(1);
    return key;
}

} // namespace

OrderKey orderKeyBetween(const OrderKey &before, const OrderKey &after, quint64 entry)
{
    OrderKey key;
    bool bounded = !after.isEmpty();
    for (qsizetype n = 0;; ++n) {
        // Keys out of order leave nothing between them: make one after `before`.
        if (bounded && n >= after.size())
            bounded = false;
        const quint32 low = n < before.size() ? before.at(n) : 0;
        const quint32 high = bounded ? after.at(n) : Base;
        if (high > low + 1) {
            // Past the digit that puts it between the two, anything may follow.
            key.append(quint16((low + high) / 2));
            return finished(key, entry);
        }
        key.append(quint16(low));
        // With the next digit the key is past `before` whatever follows: only
        // `after` still bounds it, from here on no longer.
        if (high == low + 1)
            bounded = false;
    }
}

QList<OrderKey> orderKeys(qsizetype count, const OrderKey &last, const QList<quint64> &entries)
{
    QList<OrderKey> keys;
    keys.reserve(count);
    // Odd numbers in as few digits as hold them all: no key ends in 0.
    int digits = 1;
    for (qint64 room = Base; room <= 2 * count + 1; room *= Base)
        ++digits;
    for (qsizetype i = 0; i < count; ++i) {
        quint64 value = 2 * quint64(i) + 1;
        OrderKey key(digits);
        for (int d = digits - 1; d >= 0; --d) {
            key[d] = quint16(value % Base);
            value /= Base;
        }
        // Any key that goes on from `last` comes after it.
        key = last + key;
        keys.append(i < entries.size() ? finished(key, entries.at(i)) : key);
    }
    return keys;
}
