// A whole project file: the ZIP archive, "project.json" and every entry it names.

#include "projectcheck.h"

#include "storage/projectstore.h"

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
