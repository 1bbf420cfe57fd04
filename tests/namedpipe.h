#pragma once

// A named pipe for the tests of paths that are not files. A reader must open
// it without waiting for a writer (O_NONBLOCK): a plain open waits for good.
// No writer is kept on the pipe, which would hide such a wait. Instead, while
// a NamedPipe lives, a watcher looks for a thread of this process asleep in a
// named pipe's open, as the system shows it, and lets it go by opening the
// pipe for writing for a moment: the reader then goes on, and the test fails
// on readerWaited() at once rather than hanging until the test's time limit.
// Where the system shows no such sleep, a reader still holding the pipe
// after PatienceLimit is let go and counted the same way.

#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

class NamedPipe final
{
public:
    explicit NamedPipe(const QString &path)
        : _path(QFile::encodeName(path))
    {
        _made = ::mkfifo(_path.constData(), 0600) == 0;
        if (_made)
            _watcher = std::thread([this] { watch(); });
    }

    ~NamedPipe()
    {
        if (!_made)
            return;
        {
            const std::lock_guard lock(_mutex);
            _stop = true;
        }
        _stopped.notify_all();
        _watcher.join();
    }

    NamedPipe(const NamedPipe &) = delete;
    NamedPipe &operator=(const NamedPipe &) = delete;

    bool isMade() const { return _made; }

    // Whether a reader opened the pipe waiting for a writer, as an open
    // without O_NONBLOCK does. Asked once the reader has returned.
    bool readerWaited() const { return _waited; }

private:
    // Only stops a hang where the system does not show the sleep.
    static constexpr std::chrono::seconds PatienceLimit{60};

    void watch()
    {
        const pid_t self = pid_t(::syscall(SYS_gettid));
        const auto start = std::chrono::steady_clock::now();
        std::unique_lock lock(_mutex);
        while (!_stop) {
            lock.unlock();
            if (threadWaitsInPipeOpen(self) || std::chrono::steady_clock::now() - start > PatienceLimit) {
                // Succeeds only while a reader holds the pipe, and lets a
                // waiting one go.
                const int descriptor = ::open(_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (descriptor >= 0) {
                    ::close(descriptor);
                    _waited = true;
                }
            }
            lock.lock();
            _stopped.wait_for(lock, std::chrono::milliseconds(2), [this] { return _stop; });
        }
    }

    // A thread of this process, other than `self`, asleep in the open of a
    // named pipe that waits for the other end.
    static bool threadWaitsInPipeOpen(pid_t self)
    {
        DIR *tasks = ::opendir("/proc/self/task");
        if (!tasks)
            return false;
        bool waiting = false;
        while (const dirent *task = ::readdir(tasks)) {
            const int id = std::atoi(task->d_name);
            if (id <= 0 || id == self)
                continue;
            char path[64];
            std::snprintf(path, sizeof path, "/proc/self/task/%d/wchan", id);
            const int file = ::open(path, O_RDONLY | O_CLOEXEC);
            if (file < 0)
                continue;
            char name[64] = {};
            const ssize_t got = ::read(file, name, sizeof name - 1);
            ::close(file);
            if (got > 0 && std::strncmp(name, "wait_for_partner", 16) == 0) {
                waiting = true;
                break;
            }
        }
        ::closedir(tasks);
        return waiting;
    }

    QByteArray _path;
    bool _made = false;
    std::mutex _mutex;
    std::condition_variable _stopped;
    bool _stop = false;
    std::atomic<bool> _waited{false};
    std::thread _watcher;
};
