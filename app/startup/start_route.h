#pragma once
// The first route, as the root reads it when it is created: "/login" without a stored token,
// "/home" with one (app/startup/initial_route.h).
#include <QObject>
#include <QString>
#include <QtQml/qqml.h>

namespace kes {

class StartRoute : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString route READ route CONSTANT FINAL)
  public:
    explicit StartRoute(QObject* parent = nullptr);
    QString route() const { return route_; }

  private:
    QString route_;
};

} // namespace kes
