#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Settings of a fresh user in `home`, and an update check that stays on this
// machine, so that the main window starts as it does for a new user.
inline void becomeFreshUser(const QTemporaryDir &home)
{
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("LUMIVEX_UPDATE_URL", "http://127.0.0.1:1/versions.json");
}
