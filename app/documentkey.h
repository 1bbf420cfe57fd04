#pragma once

#include <QHashFunctions>
#include <QUuid>

// What kind of document an editor tab or an undo stack belongs to. The first
// five values are the tabs' "document_type"; a project keeps ids unique only
// within one kind, so a document is known by its kind and its id together.
enum class DocumentKind : int {
    Map = 0,
    Scratch = 1,
    Image = 2,
    SpriteBank = 3,
    BlockSet = 4,
    TileSet = 5,
    Palette = 6,
};

struct DocumentKey
{
    DocumentKind kind = DocumentKind::Scratch;
    QUuid id;

    bool operator==(const DocumentKey &) const = default;
};

inline size_t qHash(const DocumentKey &key, size_t seed = 0)
{
    return qHashMulti(seed, int(key.kind), key.id);
}
