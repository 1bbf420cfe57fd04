/*
 * Checks each value read from one object of a project description against the JSON type it must
 * have, and turns the first mismatch into the shared error message. Every reader passes its key
 * and value through typed, and the number readers go on through wholeNumber. Both refuse through
 * refuseValue, which writes only into an empty error, so later refusals never replace the first
 * message. Once error is set, typed gives undefined for everything, so every reader returns its
 * default. A Place is put into words only by describe, which runs once per refusal.
 */
#include "descriptionfields.h"

#include <cmath>

namespace {

// Words for a JSON type in a message. Undefined falls through to "nothing", but typed returns
// before naming the type of an undefined value.
QString typeName(QJsonValue::Type type)
{
    switch (type) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("true or false");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("text");
    case QJsonValue::Array:
        return QStringLiteral("a list");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

} // namespace

DescriptionFields::DescriptionFields(const QJsonObject &object, const QString &where, QString &error)
    : _object(object)
    , _where(where)
    , _error(error)
{
}

QString DescriptionFields::named(const QString &kind, const QString &name)
{
    return name.isEmpty() ? QStringLiteral("a %1 without a name").arg(kind)
                          : QStringLiteral("%1 \"%2\"").arg(kind, name);
}

QString DescriptionFields::describe(Place place) const
{
    const QString key = QStringLiteral("\"%1\" of %2").arg(QLatin1String(place.key), _where);
    // The index is zero-based and shown one-based: index 2 under "offsets" reads as element 3 of
    // "offsets" of sprite bank "A".
    return place.index < 0 ? key : QStringLiteral("element %1 of %2").arg(place.index + 1).arg(key);
}

void DescriptionFields::refuseValue(Place place, const QString &problem)
{
    // Only the first refusal is kept, and only then is the place described.
    if (_error.isEmpty())
        _error = QStringLiteral("The project file is damaged: %1 is %2.").arg(describe(place), problem);
}

QJsonValue DescriptionFields::typed(Place place, const QJsonValue &value, QJsonValue::Type type)
{
    // An absent key and an object already damaged both give undefined without any message, so each
    // caller falls back to its default.
    if (value.isUndefined() || isDamaged())
        return QJsonValue(QJsonValue::Undefined);
    if (value.type() != type) {
        refuseValue(place, QStringLiteral("%1, not %2").arg(typeName(value.type()), typeName(type)));
        return QJsonValue(QJsonValue::Undefined);
    }
    return value;
}

bool DescriptionFields::wholeNumber(Place place, const QJsonValue &value, int &number)
{
    const QJsonValue checked = typed(place, value, QJsonValue::Double);
    if (checked.isUndefined())
        return false;
    const double read = checked.toDouble();
    // trunc catches fractions: 2.5 truncates to 2, which is not equal to 2.5, so it is refused and
    // printed with up to 15 digits as 2.5.
    if (std::trunc(read) != read) {
        refuseValue(place, QStringLiteral("%1, not a whole number").arg(read, 0, 'g', 15));
        return false;
    }
    // Checked after the fraction test: 3e9 is whole but above the int maximum of 2147483647, so it
    // is refused here.
    if (read < std::numeric_limits<int>::min() || read > std::numeric_limits<int>::max()) {
        refuseValue(place, QStringLiteral("%1, out of range").arg(read, 0, 'g', 15));
        return false;
    }
    number = int(read);
    return true;
}

QString DescriptionFields::text(const char *key, const QString &fallback)
{
    const QJsonValue value = typed({key}, _object.value(QLatin1String(key)), QJsonValue::String);
    return value.isUndefined() ? fallback : value.toString();
}

int DescriptionFields::number(const char *key, int fallback)
{
    // wholeNumber writes read only on success, so the fallback is returned for absent, damaged and
    // refused values alike.
    int read = fallback;
    return wholeNumber({key}, _object.value(QLatin1String(key)), read) ? read : fallback;
}

int DescriptionFields::size(const char *key, int fallback, int maximum)
{
    int read = fallback;
    if (!wholeNumber({key}, _object.value(QLatin1String(key)), read))
        return fallback;
    // wholeNumber accepts -1 as a whole int, so the sign and the bound are checked here and the
    // fallback is returned on either refusal.
    if (read < 0) {
        refuseValue({key}, QStringLiteral("%1, a negative size").arg(read));
        return fallback;
    }
    if (read > maximum) {
        refuseValue({key}, QStringLiteral("%1, larger than %2").arg(read).arg(maximum));
        return fallback;
    }
    return read;
}

bool DescriptionFields::flag(const char *key, bool fallback)
{
    const QJsonValue value = typed({key}, _object.value(QLatin1String(key)), QJsonValue::Bool);
    return value.isUndefined() ? fallback : value.toBool();
}

QJsonArray DescriptionFields::list(const char *key)
{
    // Undefined gives an empty array from toArray, so a list that is absent or damaged reads as
    // having no elements.
    return typed({key}, _object.value(QLatin1String(key)), QJsonValue::Array).toArray();
}

QJsonObject DescriptionFields::object(const char *key)
{
    return typed({key}, _object.value(QLatin1String(key)), QJsonValue::Object).toObject();
}

QJsonValue DescriptionFields::id(const char *key)
{
    return typed({key}, _object.value(QLatin1String(key)), QJsonValue::String);
}

QJsonObject DescriptionFields::objectAt(const QJsonArray &list, qsizetype index, const char *key)
{
    return typed({key, index}, list.at(index), QJsonValue::Object).toObject();
}

int DescriptionFields::numberAt(const QJsonArray &list, qsizetype index, const char *key)
{
    int read = 0;
    // A damaged element gives 0, since the element readers have no fallback of their own.
    return wholeNumber({key, index}, list.at(index), read) ? read : 0;
}

QString DescriptionFields::textAt(const QJsonArray &list, qsizetype index, const char *key)
{
    return typed({key, index}, list.at(index), QJsonValue::String).toString();
}
