#include "app/services/port_wait.h"

#include "common/time_scale.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>

namespace kes {

namespace {
// Ends early on a refusal, unlike a plain wait for "connected".
QCoro::Task<bool> connectedWithin(QTcpSocket& socket, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (socket.state() != QAbstractSocket::ConnectedState && socket.state() != QAbstractSocket::UnconnectedState) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            co_return false;
        co_await qCoro(&socket, &QAbstractSocket::stateChanged, left);
    }
    co_return socket.state() == QAbstractSocket::ConnectedState;
}
} // namespace

QCoro::Task<int> waitForPort(QString host, int port, PortWait plan) {
    for (int attempt = 1; attempt <= plan.tries; ++attempt) {
        QTcpSocket socket;
        socket.setProxy(QNetworkProxy::NoProxy);
        socket.connectToHost(host, static_cast<quint16>(port));
        const bool connected = co_await connectedWithin(socket, time::scaled(plan.tryLimit));
        if (connected) {
            socket.abort();
            co_return attempt;
        }
        socket.abort();
        QTimer pause;
        pause.setSingleShot(true);
        pause.start(time::scaled(plan.pause));
        co_await pause;
    }
    co_return 0;
}

} // namespace kes
