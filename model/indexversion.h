#pragma once

#include <QList>
#include <QtGlobal>

#include <memory>
#include <utility>

// One structural edit of a numbered list (the tiles of a tile set, the sprites
// of a bank), as it renumbers whatever names the list's entries by index.
struct IndexChange
{
    enum class Kind { Insert, Delete, Move };
    Kind kind = Kind::Move;
    int from = 0;   // the inserted or deleted index for Insert and Delete
    int to = 0;
    // The entry inserted, deleted or moved, when the list names its entries:
    // an index whose entry is taken out follows it back when an insert of the
    // same entry puts it back later. 0 names none.
    quint64 entry = 0;
    // An insert of several entries at once, as an append makes them: `count`
    // indexes from `from` on, their entries numbered on from `entry`.
    int count = 1;

    // Where an index valid before the edit points after it; -1 when its entry is gone.
    int forward(int index) const;
    // The same from after the edit back to before it.
    int backward(int index) const;

    bool operator==(const IndexChange &) const = default;
};

// The numbering of a list at one moment: the chain of structural edits that
// led to it. Undo steps of other documents keep the version their indexes were
// taken at, and translate them to whatever numbering the list has when they
// are applied, so undoing an edit of the list out of order never leaves them
// naming the wrong entries. Versions share their chains and cost a pointer.
class IndexVersion
{
public:
    // A version no chain knows: it translates nothing.
    IndexVersion() = default;
    // The first version of a new list.
    static IndexVersion start();

    IndexVersion after(const IndexChange &change) const;
    // The edits from an earlier version of the same chain to this one, in the
    // order they were made; empty when `earlier` is not on this chain.
    QList<IndexChange> changesSince(const IndexVersion &earlier) const;
    // The versions those edits made, in the same order: the last is this one.
    QList<IndexVersion> versionsSince(const IndexVersion &earlier) const;

    bool operator==(const IndexVersion &other) const { return _node == other._node; }

private:
    friend class IndexRenumbering;
    struct Node
    {
        Node() = default;
        Node(std::shared_ptr<const Node> parent, const IndexChange &change, int depth)
            : parent(std::move(parent)), change(change), depth(depth)
        {
        }
        Node(const Node &) = delete;
        Node &operator=(const Node &) = delete;
        ~Node();

        // Taken by the destructor of the node after this one.
        mutable std::shared_ptr<const Node> parent;
        IndexChange change;
        int depth = 0;
    };
    explicit IndexVersion(std::shared_ptr<const Node> node) : _node(std::move(node)) {}

    std::shared_ptr<const Node> _node;
};

// Takes indexes from one version of a list to another: back through the edits
// only the first has seen, then forward through those only the second has.
class IndexRenumbering
{
public:
    IndexRenumbering() = default;
    // Versions of different lists, or unknown ones, give no renumbering.
    IndexRenumbering(const IndexVersion &from, const IndexVersion &to);

    bool isIdentity() const { return _steps.isEmpty(); }
    // -1 when the entry does not exist in the target version.
    int map(int index) const;
    // Like map, but an index whose entry is gone becomes 0, as a deleted
    // tile's cells do, and stays 0 whatever edits follow, as what stands in
    // for a kept cell does; `removed` tells. An entry taken out and put back
    // on the way is followed back.
    int mapCleared(int index, bool *removed) const;

private:
    struct Step
    {
        IndexChange change;
        bool backward = false;
    };
    enum class Gone { Lost, Cleared };
    int trace(int index, Gone gone, bool *removed) const;

    QList<Step> _steps;
};

// Renumberings between versions, each made once: many kept things share the
// few versions they were taken at, and are renumbered by version, not one by one.
class Renumberings
{
public:
    const IndexRenumbering &between(const IndexVersion &from, const IndexVersion &to);
    void clear() { _made.clear(); }

private:
    struct Made
    {
        IndexVersion from;
        IndexVersion to;
        IndexRenumbering renumbering;
    };
    QList<Made> _made;
};
