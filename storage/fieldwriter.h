#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QLatin1StringView>
#include <QString>
#include <QUuid>

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

// The description's writers name each field once, through one of two writers:
// JsonFieldWriter makes the object "project.json" holds; KeyFieldWriter makes
// a hash that differs whenever that text would, at a fraction of its cost, for
// the content key. A field the file gains is so in the key as well.
//
// An object is written by describe(fields), which writes its fields into the
// writer it is given. A list is written by a visitor that calls
// item(describe) once per element.

// Ids are stored with braces; the null id as its all-zero text.
QString idText(const QUuid &id);

class JsonFieldWriter
{
public:
    void add(const char *key, int value) { _object.insert(QLatin1StringView(key), value); }
    void add(const char *key, bool value) { _object.insert(QLatin1StringView(key), value); }
    void add(const char *key, const QString &value) { _object.insert(QLatin1StringView(key), value); }
    void addId(const char *key, const QUuid &id) { add(key, idText(id)); }

    template<typename Describe>
    void addObject(const char *key, Describe describe)
    {
        JsonFieldWriter inner;
        describe(inner);
        _object.insert(QLatin1StringView(key), inner._object);
    }
    template<typename Visit>
    void addList(const char *key, Visit visit)
    {
        QJsonArray list;
        visit([&list](auto describe) {
            JsonFieldWriter element;
            describe(element);
            list.append(element._object);
        });
        _object.insert(QLatin1StringView(key), list);
    }
    // A list of plain numbers.
    template<typename Visit>
    void addNumbers(const char *key, Visit visit)
    {
        QJsonArray list;
        visit([&list](int value) { list.append(value); });
        _object.insert(QLatin1StringView(key), list);
    }

    const QJsonObject &object() const { return _object; }

private:
    QJsonObject _object;
};

// The SHA-1 of the fields in the order they are written, without their keys:
// the order is fixed by the code. Texts carry their length and a list marks
// each element and its end, so that no two descriptions give the same bytes.
class KeyFieldWriter
{
public:
    KeyFieldWriter()
        : _buffer(BufferBytes)
    {
    }
    QByteArray result()
    {
        flush();
        return _hash.result();
    }

    void add(const char *, int value) { put(value); }
    void add(const char *, bool value) { put(char(value ? 1 : 0)); }
    void add(const char *, const QString &value)
    {
        put(value.size());
        putBytes(value.constData(), size_t(value.size()) * sizeof(QChar));
    }
    void addId(const char *, const QUuid &id) { put(id); }

    template<typename Describe>
    void addObject(const char *, Describe describe)
    {
        describe(*this);
    }
    template<typename Visit>
    void addList(const char *, Visit visit)
    {
        visit([this](auto describe) {
            put(char(1));
            describe(*this);
        });
        put(char(0));
    }
    template<typename Visit>
    void addNumbers(const char *, Visit visit)
    {
        visit([this](int value) {
            put(char(1));
            put(value);
        });
        put(char(0));
    }

private:
    template<typename T>
    void put(const T &value)
    {
        static_assert(std::is_trivially_copyable_v<T> && std::has_unique_object_representations_v<T>);
        static_assert(sizeof value <= BufferBytes);
        // A copy of known size, which the compiler writes in place.
        if (_buffer.size() - _used < sizeof value)
            flush();
        std::memcpy(_buffer.data() + _used, &value, sizeof value);
        _used += sizeof value;
    }
    // Hashed a buffer at a time: a description at the file's limits is some
    // hundred thousand fields, and appending each to a growing QByteArray
    // cost more than the rest of the key.
    void putBytes(const void *data, size_t size)
    {
        const char *from = static_cast<const char *>(data);
        while (size > 0) {
            if (_used == _buffer.size())
                flush();
            const size_t step = std::min(size, _buffer.size() - _used);
            std::memcpy(_buffer.data() + _used, from, step);
            _used += step;
            from += step;
            size -= step;
        }
    }
    void flush()
    {
        _hash.addData(QByteArrayView(_buffer.data(), qsizetype(_used)));
        _used = 0;
    }

    static constexpr size_t BufferBytes = 64 * 1024;
    QCryptographicHash _hash{QCryptographicHash::Sha1};
    std::vector<char> _buffer;
    size_t _used = 0;
};
