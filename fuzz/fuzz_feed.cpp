// The versions feed, as the update server sends it.

#include "fuzzsupport.h"

#include "update/updatechecker.h"
#include "update/version.h"

#include <QDate>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray feed = Fuzz::bytesOf(data, size);
    QString error;
    const std::optional<Update::Release> release = Update::parseFeed(feed, QStringLiteral("lumivex"), error);
    // A refusal never comes with a release; what is accepted is short enough to show.
    FUZZ_CHECK(error.isEmpty() || !release);
    if (!release)
        return 0;
    FUZZ_CHECK(release->version.size() <= Update::MaximumVersionLength);

    const std::optional<Update::Release> offer =
        Update::newerRelease(appVersion(), buildDate(), currentChannel(), *release, QString());
    if (offer) {
        FUZZ_CHECK(*offer == *release);
        FUZZ_CHECK(!offer->version.isEmpty() && offer->version != appVersion());
    }
    // Links from the feed reach the desktop's opener only as https pages.
    for (const QString &link : {release->notesUrl, release->downloadsUrl}) {
        if (Update::isSafeLink(link))
            FUZZ_CHECK(QUrl(link, QUrl::TolerantMode).scheme() == QLatin1String("https"));
    }
    Update::isCheckDue(true, release->channel, release->released, QDate(2026, 11, 20));
    return 0;
}
