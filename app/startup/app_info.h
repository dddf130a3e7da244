#pragma once
// What the views show of the build itself.
#include <QObject>
#include <QString>
#include <QtQml/qqml.h>

namespace kes {

class AppInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString version READ version CONSTANT)      // "1.2.31"
    Q_PROPERTY(QString versionText READ versionText CONSTANT) // "v1.2.31"
  public:
    using QObject::QObject;
    QString version() const;
    QString versionText() const { return QStringLiteral("v") + version(); }
};

} // namespace kes
