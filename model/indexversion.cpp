/*
 * Records structural edits of a numbered list as a shared chain of immutable nodes, one per
 * version, and translates indexes between any two versions of that chain. IndexChange maps a
 * single index across one edit, in either direction. IndexRenumbering finds where two versions'
 * chains meet, undoes the first version's own edits and then replays the second's. Along the way
 * it can follow a removed entry by its number until an insert puts it back. Renumberings caches
 * these translations per pair of versions.
 */
#include "indexversion.h"

#include <algorithm>

int IndexChange::forward(int index) const
{
    switch (kind) {
    case Kind::Insert:
        // Insert at 2 of count 3: index 1 stays 1, and 2 becomes 5.
        return index >= from ? index + count : index;
    case Kind::Delete:
        // Delete at 3: index 3 is gone and 5 becomes 4.
        if (index == from)
            return -1;
        return index > from ? index - 1 : index;
    case Kind::Move:
        // Move from 1 to 4: index 1 goes to 4 and 2-4 slide down to 1-3. From 4 to 1, indexes 1-3
        // slide up instead.
        if (index == from)
            return to;
        if (from < to && from < index && index <= to)
            return index - 1;
        if (to < from && to <= index && index < from)
            return index + 1;
        return index;
    }
    return index;
}

int IndexChange::backward(int index) const
{
    switch (kind) {
    case Kind::Insert:
        if (index < from)
            return index;
        // An index among the inserted ones had no place before the edit: with from 2 and count 3,
        // index 4 gives -1 and 6 gives 3.
        return index - from < count ? -1 : index - count;
    case Kind::Delete:
        // Undoing a delete is an insert of one entry at the same place.
        return IndexChange{Kind::Insert, from, from}.forward(index);
    case Kind::Move:
        return IndexChange{Kind::Move, to, from}.forward(index);
    }
    return index;
}

IndexVersion::Node::~Node()
{
    // A node held by nothing else goes here, one after the other: freed by
    // its successor's destructor, a long history would recurse as deep as it
    // is long and overflow the stack.
    std::shared_ptr<const Node> next = std::move(parent);
    // Stops at a node another owner still holds; letting next go then only lowers its count.
    // parent is mutable so that it can be moved out of a const node.
    while (next && next.use_count() == 1)
        next = std::move(next->parent);
}

IndexVersion IndexVersion::start()
{
    return IndexVersion(std::make_shared<const Node>());
}

IndexVersion IndexVersion::after(const IndexChange &change) const
{
    // A default version has no chain, so it stays one.
    if (!_node)
        return *this;
    return IndexVersion(std::make_shared<const Node>(_node, change, _node->depth + 1));
}

QList<IndexChange> IndexVersion::changesSince(const IndexVersion &earlier) const
{
    QList<IndexChange> changes;
    // Collects changes newest first while walking back. An equal version gives an empty list, as
    // does one never reached.
    for (const Node *node = _node.get(); node; node = node->parent.get()) {
        if (node == earlier._node.get()) {
            std::reverse(changes.begin(), changes.end());
            return changes;
        }
        changes.append(node->change);
    }
    return {};
}

QList<IndexVersion> IndexVersion::versionsSince(const IndexVersion &earlier) const
{
    QList<IndexVersion> versions;
    for (std::shared_ptr<const Node> node = _node; node; node = node->parent) {
        if (node == earlier._node) {
            std::reverse(versions.begin(), versions.end());
            return versions;
        }
        versions.append(IndexVersion(node));
    }
    return {};
}

IndexRenumbering::IndexRenumbering(const IndexVersion &from, const IndexVersion &to)
{
    // Brings the deeper version up to the other's depth, then moves both up together until they
    // meet. For example, from at depth 5, to at depth 3 and their common version at depth 2 give
    // three steps back and one step forward.
    const IndexVersion::Node *a = from._node.get();
    const IndexVersion::Node *b = to._node.get();
    if (!a || !b || a == b)
        return;
    QList<Step> up;
    QList<Step> down;
    while (a->depth > b->depth) {
        up.append({a->change, true});
        a = a->parent.get();
    }
    while (b->depth > a->depth) {
        down.append({b->change, false});
        b = b->parent.get();
    }
    while (a != b) {
        // Chains that never meet belong to different lists.
        if (!a->parent || !b->parent)
            return;
        up.append({a->change, true});
        down.append({b->change, false});
        a = a->parent.get();
        b = b->parent.get();
    }
    std::reverse(down.begin(), down.end());
    // Set only once the chains have met; on any early return the renumbering stays the identity.
    _steps = up + down;
}

int IndexRenumbering::trace(int index, Gone gone, bool *removed) const
{
    const bool clear = gone == Gone::Cleared;
    // While its entry is out of the list the index is that of a cleared cell:
    // 0 from there on, as what stands in for a kept cell shows.
    quint64 out = 0;
    bool lost = false;
    for (const Step &step : _steps) {
        const IndexChange &change = step.change;
        if (change.kind == IndexChange::Kind::Move) {
            if (!out && !lost)
                index = step.backward ? change.backward(index) : change.forward(index);
            continue;
        }
        // A forward Delete and a backward Insert take indexes out; the other two put them in.
        const bool removes = (change.kind == IndexChange::Kind::Delete) != step.backward;
        // An insert whose numbered entries include the one taken out puts the index back among
        // them: out 42 and an insert at 5 of 4 entries from 40 gives index 7. The unsigned
        // subtraction wraps for an entry below the first, so such an insert fails the test too.
        if (out && !removes && change.entry && out - change.entry < quint64(change.count)) {
            index = change.from + int(out - change.entry);
            out = 0;
            continue;
        }
        if (out || lost)
            continue;   // a cleared cell shows 0 whatever the list does
        if (removes && index >= change.from && index - change.from < change.count) {
            // An entry with no number cannot be followed back, so map gives -1 at once and
            // mapCleared stays at 0.
            if (!change.entry && !clear)
                return -1;
            out = change.entry ? change.entry + quint64(index - change.from) : 0;
            lost = !change.entry;
            index = 0;
            continue;
        }
        index = step.backward ? change.backward(index) : change.forward(index);
    }
    if (removed)
        *removed = out || lost;
    if ((out || lost) && !clear)
        return -1;
    return index;
}

int IndexRenumbering::map(int index) const
{
    return trace(index, Gone::Lost, nullptr);
}

int IndexRenumbering::mapCleared(int index, bool *removed) const
{
    return trace(index, Gone::Cleared, removed);
}

const IndexRenumbering &Renumberings::between(const IndexVersion &from, const IndexVersion &to)
{
    for (const Made &made : std::as_const(_made)) {
        if (made.from == from && made.to == to)
            return made.renumbering;
    }
    // Searched linearly; each pair is built once until clear().
    _made.append({from, to, IndexRenumbering(from, to)});
    return _made.last().renumbering;
}
