#include "structurestep.h"

QList<StructureStep> StructureStep::since(const IndexVersion &before, const IndexVersion &now)
{
    const QList<IndexChange> changes = now.changesSince(before);
    const QList<IndexVersion> versions = now.versionsSince(before);
    QList<StructureStep> steps;
    IndexVersion previous = before;
    for (qsizetype k = 0; k < changes.size(); ++k) {
        const IndexChange &change = changes.at(k);
        // Entries appended together are put back and taken out one by one: a
        // step keeps one entry per change, through versions of its own that
        // end where the list's does.
        for (int added = 0; added < change.count - 1; ++added) {
            IndexChange one = change;
            one.from = one.to = change.from + added;
            one.entry = change.entry ? change.entry + quint64(added) : 0;
            one.count = 1;
            const IndexVersion next = previous.after(one);
            steps.append({one, previous, next});
            previous = next;
        }
        IndexChange last = change;
        if (change.count > 1) {
            last.from = last.to = change.from + change.count - 1;
            last.entry = change.entry ? change.entry + quint64(change.count - 1) : 0;
            last.count = 1;
        }
        steps.append({last, previous, versions.at(k)});
        previous = versions.at(k);
    }
    return steps;
}
