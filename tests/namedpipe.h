#pragma once

// A named pipe for the tests of paths that are not files. A reader that opens
// it as a file would wait for a writer for good; while a NamedPipe lives, a
// writer opens and closes it again and again, so such a reader gets an empty
// file instead and the test fails on what it shows rather than hanging.

#include <QFile>
#include <QString>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class NamedPipe final
{
public:
    explicit NamedPipe(const QString &path)
        : _path(QFile::encodeName(path))
    {
        _made = ::mkfifo(_path.constData(), 0600) == 0;
        if (!_made)
            return;
        _writer = std::thread([this] {
            while (!_stop) {
                const int descriptor = ::open(_path.constData(), O_WRONLY | O_CLOEXEC);
                if (descriptor < 0)
                    break;
                ::close(descriptor);
            }
            _finished = true;
        });
    }

    ~NamedPipe()
    {
        if (!_made)
            return;
        _stop = true;
        // The writer waits in open() for a reader: be one until it has seen the stop.
        while (!_finished) {
            const int descriptor = ::open(_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (descriptor >= 0)
                ::close(descriptor);
            std::this_thread::yield();
        }
        _writer.join();
    }

    NamedPipe(const NamedPipe &) = delete;
    NamedPipe &operator=(const NamedPipe &) = delete;

    bool isMade() const { return _made; }

private:
    QByteArray _path;
    bool _made = false;
    std::atomic<bool> _stop{false};
    std::atomic<bool> _finished{false};
    std::thread _writer;
};
