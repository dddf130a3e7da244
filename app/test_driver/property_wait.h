#pragma once
// One "wait" request of the test driver: looks at a property now and then every 25 ms until
// it has the wanted value (or one of the wanted values) or the request's time limit has
// passed, then answers once through finished(). It never blocks the event loop.
#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QTimer>

namespace kes {

class DriverCommands;

class PropertyWait : public QObject {
    Q_OBJECT
  public:
    static constexpr int kDefaultLimitMs = 10000;
    static constexpr int kLookEveryMs = 25;

    // `request` has passed DriverCommands::checkWait.
    PropertyWait(DriverCommands& commands, QJsonObject request, QObject* parent);
    void start();

  signals:
    void finished(const QJsonObject& answer);

  private:
    void look();
    bool wanted(const QJsonValue& value) const;

    DriverCommands& commands_;
    QJsonObject request_;
    int limitMs_;
    QElapsedTimer clock_;
    QTimer timer_;
};

} // namespace kes
