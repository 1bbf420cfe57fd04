#include "structurestep.h"

QList<StructureStep> StructureStep::since(const IndexVersion &before, const IndexVersion &now)
{
    const QList<IndexChange> changes = now.changesSince(before);
    const QList<IndexVersion> versions = now.versionsSince(before);
    QList<StructureStep> steps;
    IndexVersion previous = before;
    for (qsizetype k = 0; k < changes.size(); ++k) {
        steps.append({changes.at(k), previous, versions.at(k)});
        previous = versions.at(k);
    }
    return steps;
}
