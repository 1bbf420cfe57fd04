#pragma once

class QUuid;

// A step whose undo or redo gives a document things that name another one,
// as a map step's placed sprites name their banks. While such a step is on
// any history, applied or undone, what it names is in use: deleting it would
// leave the step nothing to give back.
class ReferringStep
{
public:
    virtual bool refersTo(const QUuid &document) const = 0;

protected:
    ~ReferringStep() = default;
};
