#pragma once

#include "fuzzsupport.h"

#include "model/map.h"
#include "model/project.h"
#include "model/spritebank.h"
#include "model/tilemap.h"
#include "storage/projectdescription.h"
#include "storage/projectfile.h"

#include <QMap>

namespace Fuzz {

// A project that was read must draw, and must save to entries that read back:
// a file the editor accepts but cannot write again would lose the user's work.
inline void checkLoadedProject(Project *project)
{
    // As the program does once a file is open: what names nothing goes, all of it.
    project->dropBrokenReferences();
    FUZZ_CHECK(project->brokenReferences().isEmpty());

    for (const QPointer<Map> &map : project->maps()) {
        if (map && map->tileLayer() && qint64(map->tileLayer()->size().width()) * map->tileLayer()->size().height() <= 4096)
            map->tileLayer()->render();
    }
    for (const QPointer<SpriteBank> &bank : project->spriteBanks()) {
        if (bank && bank->count() > 0)
            bank->renderSprite(0, 1, true, false, true);
    }

    const QMap<QString, QByteArray> entries = projectEntries(project, true);
    FUZZ_CHECK(firstMissingEntry(entries).isEmpty());
    Project again;
    QString error;
    const bool read = readProject(&again, [&entries](const QString &name) { return entries.value(name); }, error);
    if (!read)
        std::fprintf(stderr, "saved project does not read back: %s\n", qPrintable(error));
    FUZZ_CHECK(read);
    FUZZ_CHECK(again.palettes().size() == project->palettes().size());
    FUZZ_CHECK(again.tileSets().size() == project->tileSets().size());
    FUZZ_CHECK(again.maps().size() == project->maps().size());
    FUZZ_CHECK(again.spriteBanks().size() == project->spriteBanks().size());
    FUZZ_CHECK(again.images().size() == project->images().size());
}

} // namespace Fuzz
