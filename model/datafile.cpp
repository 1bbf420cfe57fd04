#include "datafile.h"

#include <QSaveFile>

#include <algorithm>

QString safeFileName(const QString &name)
{
    QString safe = name;
    for (QChar &c : safe) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QChar(0))
            c = QLatin1Char('_');
    }
    return safe.isEmpty() ? QStringLiteral("untitled") : safe;
}

bool writeWholeFile(const QString &fileName, const QByteArray &data, QString *error)
{
    QSaveFile file(fileName);
    bool written = file.open(QIODevice::WriteOnly);
    // A write cut short by a full disk returns what it wrote and says nothing;
    // the next one fails with the system's reason.
    for (qint64 done = 0; written && done < data.size();) {
        const qint64 wrote = file.write(data.constData() + done, data.size() - done);
        written = wrote > 0;
        done += std::max<qint64>(wrote, 0);
    }
    if (written && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    file.cancelWriting();
    return false;
}
