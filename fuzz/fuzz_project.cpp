// A whole project file: the ZIP archive, "project.json" and every entry it names.
//
// Byte mutations of a deflated, checksummed archive are nearly all refused by
// the ZIP layer, so the mutator works on the entries: it unpacks the archive,
// mutates "project.json" and one other entry, and packs a valid archive again.
// Now and then it mutates the raw bytes instead, so the ZIP layer stays under
// fuzz too; the target itself still takes any bytes.

#include "archiveentries.h"
#include "projectcheck.h"

#include "storage/projectstore.h"

#include <cstring>
#include <random>

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t maxSize);

namespace {

constexpr int RawMutationOneIn = 16;

// Mutates the entry's bytes in place, letting it grow by a quarter (at least 64 bytes).
void mutateEntry(QByteArray &bytes)
{
    const size_t size = size_t(bytes.size());
    const size_t room = size + std::max<size_t>(64, size / 4);
    bytes.resize(qsizetype(room));
    bytes.resize(qsizetype(LLVMFuzzerMutate(reinterpret_cast<uint8_t *>(bytes.data()), size, room)));
}

size_t copyOut(const QByteArray &archive, uint8_t *data, size_t maxSize)
{
    if (size_t(archive.size()) > maxSize)
        return 0;
    std::memcpy(data, archive.constData(), size_t(archive.size()));
    return size_t(archive.size());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ProjectStore store;
    store.create(QStringLiteral("fuzz"));
    if (store.loadData(Fuzz::bytesOf(data, size))) {
        FUZZ_CHECK(store.project());
        Fuzz::checkLoadedProject(store.project());
        FUZZ_CHECK(!store.contentHash().isEmpty());
    }
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize, unsigned int seed)
{
    std::minstd_rand random(seed);
    std::optional<QList<Fuzz::ArchiveEntry>> entries = Fuzz::unpackArchive(Fuzz::bytesOf(data, size));
    if (!entries || entries->isEmpty() || random() % RawMutationOneIn == 0)
        return LLVMFuzzerMutate(data, size, maxSize);

    qsizetype description = -1;
    QList<qsizetype> others;
    for (qsizetype i = 0; i < entries->size(); ++i) {
        if (entries->at(i).name == QLatin1String("project.json"))
            description = i;
        else
            others.append(i);
    }
    // Mostly both together, so that a description naming a changed entry is tried with it.
    const unsigned choice = random() % 4;
    const bool mutateDescription = description >= 0 && (choice != 0 || others.isEmpty());
    const bool mutateOther = !others.isEmpty() && (choice != 1 || description < 0);
    if (mutateDescription)
        mutateEntry((*entries)[description].data);
    if (mutateOther)
        mutateEntry((*entries)[others.at(qsizetype(random() % others.size()))].data);

    const size_t packed = copyOut(Fuzz::packArchive(*entries), data, maxSize);
    return packed > 0 ? packed : LLVMFuzzerMutate(data, size, maxSize);
}

// Two archives cross entry by entry: each entry of the first may be replaced by
// the entry of the same name in the second.
extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t *data1, size_t size1, const uint8_t *data2,
                                            size_t size2, uint8_t *out, size_t maxOutSize, unsigned int seed)
{
    std::minstd_rand random(seed);
    std::optional<QList<Fuzz::ArchiveEntry>> first = Fuzz::unpackArchive(Fuzz::bytesOf(data1, size1));
    const std::optional<QList<Fuzz::ArchiveEntry>> second = Fuzz::unpackArchive(Fuzz::bytesOf(data2, size2));
    if (!first || !second)
        return 0;
    bool changed = false;
    for (Fuzz::ArchiveEntry &entry : *first) {
        for (const Fuzz::ArchiveEntry &other : *second) {
            if (other.name == entry.name && other.data != entry.data && random() % 2 == 0) {
                entry.data = other.data;
                changed = true;
            }
        }
    }
    return changed ? copyOut(Fuzz::packArchive(*first), out, maxOutSize) : 0;
}
