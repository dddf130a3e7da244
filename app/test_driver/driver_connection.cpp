#include "app/test_driver/driver_connection.h"

#include "app/test_driver/driver_commands.h"
#include "app/test_driver/property_wait.h"

#include <QJsonDocument>
#include <QTcpSocket>

namespace kes {

DriverConnection::DriverConnection(QTcpSocket* socket, DriverCommands& commands, QObject* parent)
    : QObject(parent), socket_(socket), commands_(commands) {
    socket_->setParent(this);
    connect(socket_, &QTcpSocket::readyRead, this, &DriverConnection::readMore);
    connect(socket_, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    readMore();
}

void DriverConnection::readMore() {
    buffer_ += socket_->readAll();
    while (!waiting_) {
        const qsizetype end = buffer_.indexOf('\n');
        if (end < 0) {
            if (buffer_.size() > kMaxLine) {
                if (!discarding_)
                    answer(
                        QJsonObject{{"ok", false},
                                    {"error", QStringLiteral("a line longer than %1 bytes").arg(kMaxLine)}},
                        QJsonValue::Undefined);
                discarding_ = true;
                buffer_.clear();
            }
            return;
        }
        QByteArray line = buffer_.left(end);
        buffer_.remove(0, end + 1);
        if (discarding_) {
            discarding_ = false;
            continue;
        }
        if (line.size() > kMaxLine) {
            answer(QJsonObject{{"ok", false},
                               {"error", QStringLiteral("a line longer than %1 bytes").arg(kMaxLine)}},
                   QJsonValue::Undefined);
            continue;
        }
        handle(std::move(line));
    }
    if (buffer_.size() > kMaxHeldBack) {
        answer(QJsonObject{{"ok", false}, {"error", QStringLiteral("too much sent while a wait runs")}},
               QJsonValue::Undefined);
        socket_->disconnectFromHost();
    }
}

void DriverConnection::handle(QByteArray line) {
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.trimmed().isEmpty()) {
        answer(QJsonObject{{"ok", false}, {"error", QStringLiteral("an empty line")}}, QJsonValue::Undefined);
        return;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError) {
        answer(
            QJsonObject{
                {"ok", false},
                {"error",
                 QStringLiteral("not JSON: %1 at byte %2").arg(error.errorString()).arg(error.offset)}},
            QJsonValue::Undefined);
        return;
    }
    if (!doc.isObject()) {
        answer(QJsonObject{{"ok", false}, {"error", QStringLiteral("a request is a JSON object")}},
               QJsonValue::Undefined);
        return;
    }
    const QJsonObject request = doc.object();
    const QJsonValue id = request.value("id");
    if (request.value("cmd") != QJsonValue(QStringLiteral("wait"))) {
        answer(commands_.run(request), id);
        return;
    }
    if (std::optional<QJsonObject> refusal = commands_.checkWait(request)) {
        answer(*refusal, id);
        return;
    }
    auto* wait = new PropertyWait(commands_, request, this);
    waiting_ = wait;
    connect(wait, &PropertyWait::finished, this, [this, wait, id](const QJsonObject& result) {
        answer(result, id);
        wait->deleteLater();
        waiting_ = nullptr;
        // The requests held back behind it, from the event loop: a wait answered at its first
        // look is still inside handle().
        QMetaObject::invokeMethod(this, &DriverConnection::readMore, Qt::QueuedConnection);
    });
    wait->start();
}

void DriverConnection::answer(QJsonObject answer, const QJsonValue& id) {
    if (!id.isUndefined())
        answer.insert("id", id);
    if (socket_->state() != QAbstractSocket::ConnectedState)
        return;
    socket_->write(QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n');
}

} // namespace kes
