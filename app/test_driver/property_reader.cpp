#include "app/test_driver/property_reader.h"

#include <QJSValue>
#include <QJsonArray>
#include <QJsonObject>
#include <QMetaProperty>
#include <QObject>
#include <QUrl>
#include <QVariant>

namespace kes {

namespace {

// Deep enough for the records the views bind to; a cycle of objects ends here.
constexpr int kMaxDepth = 4;

QJsonValue toJsonAt(const QVariant& value, int depth);

QJsonValue enumKey(const QMetaEnum& e, const QVariant& value) {
    const int number = value.toInt();
    if (e.isFlag())
        return QString::fromLatin1(e.valueToKeys(number));
    const char* key = e.valueToKey(number);
    return key ? QJsonValue(QString::fromLatin1(key)) : QJsonValue(number);
}

// The enumeration a value belongs to, when its type was declared with Q_ENUM or Q_ENUM_NS.
std::optional<QMetaEnum> enumOf(QMetaType type) {
    if (!(type.flags() & QMetaType::IsEnumeration) || !type.metaObject())
        return std::nullopt;
    const QByteArray name = type.name();
    const QMetaObject* mo = type.metaObject();
    for (int i = mo->enumeratorOffset(); i < mo->enumeratorCount(); ++i) {
        const QMetaEnum e = mo->enumerator(i);
        if (name == e.enumName() || name.endsWith(QByteArray("::") + e.enumName()))
            return e;
    }
    return std::nullopt;
}

QJsonValue gadgetJson(const QVariant& value, int depth) {
    const QMetaObject* mo = value.metaType().metaObject();
    QJsonObject out;
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        const QVariant v = p.readOnGadget(value.constData());
        out.insert(QString::fromLatin1(p.name()),
                   p.isEnumType() ? enumKey(p.enumerator(), v) : toJsonAt(v, depth + 1));
    }
    return out;
}

QJsonValue toJsonAt(const QVariant& value, int depth) {
    if (!value.isValid() || value.isNull())
        return QJsonValue::Null;
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<QJSValue>()) // a QML "var" property
        return toJsonAt(value.value<QJSValue>().toVariant(), depth);
    if (depth > kMaxDepth)
        return value.canConvert<QString>() ? QJsonValue(value.toString()) : QJsonValue(QJsonValue::Null);
    if (auto e = enumOf(type))
        return enumKey(*e, value);
    if (type.flags() & QMetaType::PointerToQObject) {
        const QObject* o = value.value<QObject*>();
        if (!o)
            return QJsonValue::Null;
        return QJsonObject{{"class", QString::fromLatin1(o->metaObject()->className())},
                           {"objectName", o->objectName()}};
    }
    if (type.flags() & QMetaType::IsGadget && type.metaObject())
        return gadgetJson(value, depth);
    switch (type.id()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QUrl:
        return value.toUrl().toString();
    case QMetaType::QJsonValue:
        return value.toJsonValue();
    case QMetaType::QJsonObject:
        return value.toJsonObject();
    case QMetaType::QJsonArray:
        return value.toJsonArray();
    default:
        break;
    }
    if (value.canConvert<QVariantMap>() && type.id() != QMetaType::QString) {
        QJsonObject out;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            out.insert(it.key(), toJsonAt(it.value(), depth + 1));
        if (!map.isEmpty() || type.id() == QMetaType::QVariantMap)
            return out;
    }
    if (value.canConvert<QVariantList>() && type.id() != QMetaType::QString) {
        QJsonArray out;
        for (const QVariant& v : value.toList())
            out.append(toJsonAt(v, depth + 1));
        return out;
    }
    if (value.canConvert<QString>())
        return value.toString();
    return QString::fromLatin1(type.name());
}

// One step of a path: a property of an object or gadget, or a key of a map.
std::optional<QVariant> step(const QVariant& from, const QString& name, QMetaProperty* property) {
    const QByteArray key = name.toUtf8();
    const QMetaType type = from.metaType();
    if (type.flags() & QMetaType::PointerToQObject) {
        const QObject* o = from.value<QObject*>();
        if (!o)
            return std::nullopt;
        const int index = o->metaObject()->indexOfProperty(key.constData());
        if (index >= 0) {
            *property = o->metaObject()->property(index);
            return property->read(o);
        }
        // QML's own properties of an object (declared in a .qml file) are in its meta object
        // too; dynamic ones are not looked at.
        return std::nullopt;
    }
    if (type.flags() & QMetaType::IsGadget && type.metaObject()) {
        const int index = type.metaObject()->indexOfProperty(key.constData());
        if (index < 0)
            return std::nullopt;
        *property = type.metaObject()->property(index);
        return property->readOnGadget(from.constData());
    }
    if (from.canConvert<QVariantMap>()) {
        const QVariantMap map = from.toMap();
        if (!map.contains(name))
            return std::nullopt;
        *property = QMetaProperty();
        return map.value(name);
    }
    return std::nullopt;
}

} // namespace

QJsonValue PropertyReader::toJson(const QVariant& value) {
    return toJsonAt(value, 0);
}

std::optional<QJsonValue> PropertyReader::read(const QObject* object, const QString& path, QString* error) {
    const QStringList parts = path.split(QLatin1Char('.'));
    QVariant at = QVariant::fromValue(const_cast<QObject*>(object));
    QMetaProperty last;
    QString walked = object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className())
                                                    : object->objectName();
    for (const QString& part : parts) {
        if (part.isEmpty()) {
            *error = QStringLiteral("\"%1\" is not a property path").arg(path);
            return std::nullopt;
        }
        std::optional<QVariant> next = step(at, part, &last);
        if (!next) {
            *error = QStringLiteral("%1 has no property \"%2\"").arg(walked, part);
            return std::nullopt;
        }
        at = *next;
        walked += QLatin1Char('.') + part;
    }
    if (last.isValid() && last.isEnumType())
        return enumKey(last.enumerator(), at);
    return toJson(at);
}

} // namespace kes
