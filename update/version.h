#pragma once

#include <QString>

// The running program's identity. Each call builds its text anew.
QString appVersion();
// yyyy-MM-dd, zero-padded: the update check compares it as text with feed dates.
QString buildDate();
// "alpha", "beta" or "rc" when the text after the first '-' starts with one of
// them (case-sensitive); "stable" otherwise.
QString releaseChannel(const QString &version);
QString currentChannel();
// "Lumivex v<version> [<build date>]".
QString displayName();
