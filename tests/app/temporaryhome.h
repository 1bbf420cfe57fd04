#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A fresh, empty home folder for one test: HOME points at it while it lives
// and goes back to what it was before the folder is removed.
class TemporaryHome
{
public:
    TemporaryHome()
        : _oldHome(qgetenv("HOME"))
    {
        qputenv("HOME", _folder.path().toLocal8Bit());
    }
    ~TemporaryHome() { qputenv("HOME", _oldHome); }
    TemporaryHome(const TemporaryHome &) = delete;
    TemporaryHome &operator=(const TemporaryHome &) = delete;

    QString filePath(const QString &name) const { return _folder.filePath(name); }

private:
    QTemporaryDir _folder;
    QByteArray _oldHome;
};
