#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <limits>

// Reads the keys of one object of a project description, each by the JSON type
// it must have. An absent key gives its default. A value of another type, a
// number that is no whole number within int, or a size below 0 or above its
// bound is damage: the first one found becomes the message in error (which
// several readers may share), and from then on every read gives its default,
// so that the caller can stop at a point of its choosing.
class DescriptionFields
{
public:
    // where names the object in the message, as in: tile set "Tiles".
    DescriptionFields(const QJsonObject &object, const QString &where, QString &error);

    void setWhere(const QString &where) { _where = where; }
    bool isDamaged() const { return !_error.isEmpty(); }

    QString text(const char *key, const QString &fallback = QString());
    int number(const char *key, int fallback);
    // A whole number from 0 to maximum.
    int size(const char *key, int fallback, int maximum = std::numeric_limits<int>::max());
    bool flag(const char *key, bool fallback);
    QJsonArray list(const char *key);
    QJsonObject object(const char *key);
    // The value of a key that holds an id, for readUuid and readId: the text,
    // or an undefined value when the key is absent or damaged.
    QJsonValue id(const char *key);

    // Elements of a list read from key, which must be of one type.
    QJsonObject objectAt(const QJsonArray &list, qsizetype index, const char *key);
    int numberAt(const QJsonArray &list, qsizetype index, const char *key);
    QString textAt(const QJsonArray &list, qsizetype index, const char *key);

    // Refuses a value that has the right type but cannot be held.
    void refuse(const char *key, const QString &problem) { refuseValue({key}, problem); }

    // The name of an item in a message: kind "Name", or the kind alone.
    static QString named(const QString &kind, const QString &name);

private:
    // A key, or an element of the list under it. Named in words only for a
    // message: a load reads many thousands of values and refuses at most one.
    struct Place
    {
        const char *key;
        qsizetype index = -1;
    };

    // The value under key when it is present and of the type; undefined otherwise.
    QJsonValue typed(Place place, const QJsonValue &value, QJsonValue::Type type);
    bool wholeNumber(Place place, const QJsonValue &value, int &number);
    void refuseValue(Place place, const QString &problem);
    QString describe(Place place) const;

    QJsonObject _object;
    QString _where;
    QString &_error;
};
