/*
 * A temporary file that stands in for a console stream; text() reads back everything written to it
 * so far.
 */
#pragma once

#include <QByteArray>

#include <cstdio>

// A console stream whose text can be read back.
class ConsoleCapture
{
public:
    ConsoleCapture() : _file(std::tmpfile()) {}
    ~ConsoleCapture() { std::fclose(_file); }
    ConsoleCapture(const ConsoleCapture &) = delete;
    ConsoleCapture &operator=(const ConsoleCapture &) = delete;

    FILE *file() const { return _file; }
    // Flushes so buffered writes count, reads from the start, then seeks back to the end so later
    // writes append instead of overwriting.
    QByteArray text() const
    {
        std::fflush(_file);
        std::rewind(_file);
        QByteArray bytes;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, _file)) > 0)
            bytes.append(buffer, qsizetype(n));
        std::fseek(_file, 0, SEEK_END);
        return bytes;
    }

private:
    FILE *_file;
};
