/*
 * Gives the program's fixed version and build date, and derives a release channel from a version's
 * suffix.
 */
#include "version.h"

#include <QStringList>

QString appVersion()
{
    return QStringLiteral("0.7.0.0");
}

QString buildDate()
{
    return QStringLiteral("2026-10-15");
}

QString releaseChannel(const QString &version)
{
    // For example, "0.7.0-beta2" gives the suffix "beta2" and so "beta", while "0.7.0-gamma" falls
    // through to "stable".
    const qsizetype dash = version.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return QStringLiteral("stable");
    const QString suffix = version.mid(dash + 1);
    for (const QString &channel : {QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("rc")}) {
        if (suffix.startsWith(channel, Qt::CaseSensitive))
            return channel;
    }
    return QStringLiteral("stable");
}

QString currentChannel()
{
    return releaseChannel(appVersion());
}

QString displayName()
{
    return QStringLiteral("%1 v%2 [%3]")
        .arg(QStringLiteral("Lumivex"), appVersion(), buildDate());
}
