#pragma once
// The requests of the test driver's line protocol (app/test_driver/test_driver.h lists them),
// carried out on one window. Each takes the request object and answers the answer object,
// {"ok": true, ...} or {"ok": false, "error": "..."}; the connection adds the request's "id".
// A wait is carried out over time by PropertyWait, with sample() for each look.
#include "app/test_driver/item_finder.h"
#include "app/test_driver/user_input.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QQuickWindow>

namespace kes {

class DriverCommands {
  public:
    explicit DriverCommands(QQuickWindow* window);

    // Every request but "wait".
    QJsonObject run(const QJsonObject& request);

    // A wait's request checked once, before its first look: nullopt when it is sound, else the
    // refusal to answer.
    std::optional<QJsonObject> checkWait(const QJsonObject& request);
    // One look at what a wait waits for. A target that is not there (yet) has the value null
    // (false for "@exists" and "@shown"); `*fault` is set when the target is there but the
    // property is not, which no waiting mends.
    QJsonValue sample(const QJsonObject& request, QString* fault);
    // What the request's target and property are called in messages: "shellState.vpnState".
    static QString describe(const QJsonObject& request);
    // A value as compact JSON text, for messages.
    static QString compact(const QJsonValue& value);

  private:
    QJsonObject hello();
    QJsonObject find(const QJsonObject& r);
    QJsonObject items(const QJsonObject& r);
    QJsonObject press(const QJsonObject& r);
    QJsonObject type(const QJsonObject& r);
    QJsonObject keys(const QJsonObject& r);
    QJsonObject scroll(const QJsonObject& r);
    QJsonObject get(const QJsonObject& r);
    QJsonObject grab(const QJsonObject& r);
    QJsonObject close();

    // The object the request names ("name", within "under" when given); the window when it
    // names none and `windowIfUnnamed` is set. Refuses when it is not there.
    QObject* target(const QJsonObject& r, bool windowIfUnnamed);
    // The same, and it must be an item that is shown and whose centre is in the window.
    QQuickItem* reachableItem(const QJsonObject& r, bool mustBeEnabled);
    QJsonObject describeItem(const QQuickItem* item) const;
    QJsonValue property(QObject* object, const QString& path);

    QPointer<QQuickWindow> window_;
    ItemFinder finder_;
    UserInput input_;
};

} // namespace kes
