#pragma once

#include <QDebug>
#include <QSet>

// Logs a number that points past the end of its list once, not on every
// repaint that meets it again. A change of the list's length starts afresh.
class MissingIndexLog
{
public:
    explicit MissingIndexLog(const char *text)
        : _text(text)
    {
    }

    void report(int index, int count)
    {
        if (count != _count) {
            _reported.clear();
            _count = count;
        }
        if (!_reported.contains(index)) {
            _reported.insert(index);
            qInfo() << _text << index;
        }
    }

private:
    const char *_text;
    QSet<int> _reported;
    int _count = -1;
};
