// "project.json" without the ZIP layer. The first part of the input (see
// Fuzz::splitParts) is the description; the further parts answer the other
// entries in the order the reader asks for them, so a seed made from a real
// project keeps its tile strips, cell streams and pictures.

#include "projectcheck.h"

#include <QHash>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> parts = Fuzz::splitParts(Fuzz::bytesOf(data, size));
    QHash<QString, QByteArray> given;
    qsizetype next = 1;
    const EntryReader reader = [&](const QString &name) -> QByteArray {
        if (name == QLatin1String("project.json"))
            return parts.first();
        if (!given.contains(name))
            given.insert(name, parts.value(next++));
        return given.value(name);
    };

    Project project;
    QString error;
    if (readProject(&project, reader, error))
        Fuzz::checkLoadedProject(&project);
    else
        FUZZ_CHECK(!error.isEmpty());
    return 0;
}
