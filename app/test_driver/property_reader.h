#pragma once
// Reads a property of an object for the test driver, as JSON: a dotted path walks through
// objects, gadgets and maps ("currentLine.name", "me.email"); enumeration values come as their
// key names ("connected"), objects as their class and objectName, gadgets as objects of their
// properties.
#include <QJsonValue>
#include <QString>
#include <optional>

class QObject;
class QVariant;

namespace kes {

class PropertyReader {
  public:
    // nullopt with `*error` saying which step of the path has no such property.
    static std::optional<QJsonValue> read(const QObject* object, const QString& path, QString* error);
    static QJsonValue toJson(const QVariant& value);
};

} // namespace kes
