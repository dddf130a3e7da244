#pragma once
// One client of the test driver: reads its requests, one JSON object per line, and answers each
// with one line, in order. A wait holds back the requests after it until it has answered.
// Lines that are not a request (not JSON, not an object, too long) get an error answer; the
// connection stays usable.
#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>

class QTcpSocket;

namespace kes {

class DriverCommands;
class PropertyWait;

class DriverConnection : public QObject {
    Q_OBJECT
  public:
    static constexpr qsizetype kMaxLine = 1 << 20;
    // Bytes held back behind a wait; a client that sends more is cut off.
    static constexpr qsizetype kMaxHeldBack = 16 << 20;

    // Takes the socket; goes when it disconnects.
    DriverConnection(QTcpSocket* socket, DriverCommands& commands, QObject* parent);

  private:
    void readMore();
    void handle(QByteArray line);
    void answer(QJsonObject answer, const QJsonValue& id);

    QTcpSocket* socket_;
    DriverCommands& commands_;
    QByteArray buffer_;
    bool discarding_ = false; // inside a line that was too long, until its end
    QPointer<PropertyWait> waiting_;
};

} // namespace kes
