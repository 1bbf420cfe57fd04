#pragma once

#include "documentstep.h"
#include "entrylog.h"

#include "model/palette.h"

#include <QMap>
#include <QPointer>
#include <QUndoCommand>

#include <functional>
#include <memory>

// What the steps of one palette gave its colours and its transparent entry.
// The palette keeps it (documentLog), so that steps on different stacks can
// be undone in any order and meet where they started.
struct PaletteLog
{
    static constexpr const char *Name = "lumivex-palette-log";
    // The colours' words by index, and the transparent entry (-1 for none)
    // under TransparentEntry.
    static constexpr quint64 TransparentEntry = Palette::ColourCount;
    EntryLog<int> values;
};

// A "Colour" step: palette entries before and after a user edit. Edits of one
// palette within 400 ms of each other merge into one step. Also the
// "Transparency" step, which changes the transparent entry and never merges.
class PaletteColourCommand final : public QUndoCommand, public DocumentStep
{
public:
    static constexpr qint64 MergeWindowMs = 400;
    // Runs a write into the model so that the writes are not recorded again.
    using Restoring = std::function<void(const std::function<void()> &)>;

    PaletteColourCommand(Palette *palette, int index, ushort before, ushort after);
    // The transparent entry before and after, -1 for none.
    static PaletteColourCommand *transparency(Palette *palette, int before, int after, Restoring restoring);

    void undo() override;
    void redo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand *other) override;
    QObject *changedDocument() const override;

private:
    PaletteColourCommand(const QString &text, Palette *palette);
    void show(bool applied);

    QPointer<Palette> _palette;
    std::shared_ptr<PaletteLog> _log;
    // The log's step of each entry the command changes.
    QMap<quint64, int> _steps;
    Restoring _restoring;
    qint64 _timestamp;
    bool _applied = true;
};
