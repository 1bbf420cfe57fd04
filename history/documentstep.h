#pragma once

class QObject;

// A step the recorder makes for one document goes on the stack the user works
// in, which may be another document's: it says which document it changes, so
// that it can outlive that stack.
class DocumentStep
{
public:
    // Null once the document is gone.
    virtual QObject *changedDocument() const = 0;

protected:
    ~DocumentStep() = default;
};
