#include "app/services/net/port_wait.h"

#include "app/services/precise_timer.h"

#include "common/time_scale.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>

namespace kes {

namespace {

// One connection attempt that settles exactly once: connected, refused, or out of time. A
// socket reports several state changes at a time; awaiting those directly would resume the
// waiting coroutine once per change.
class ConnectAttempt : public QObject {
    Q_OBJECT
  public:
    ConnectAttempt(const QString& host, quint16 port, std::chrono::milliseconds limit) {
        socket_.setProxy(QNetworkProxy::NoProxy);
        makePrecise(timer_);
        connect(&socket_, &QAbstractSocket::connected, this, [this] { settle(true); });
        connect(&socket_, &QAbstractSocket::errorOccurred, this, [this] { settle(false); });
        connect(&timer_, &QTimer::timeout, this, [this] { settle(false); });
        timer_.start(limit);
        socket_.connectToHost(host, port);
    }
    ~ConnectAttempt() override { socket_.abort(); }

    bool isSettled() const { return settled_; }
    bool isConnected() const { return connected_; }

  signals:
    void settledNow();

  private:
    void settle(bool connected) {
        if (settled_)
            return;
        settled_ = true;
        connected_ = connected;
        timer_.stop();
        socket_.abort(); // closed at once: the port answered, nothing is sent
        emit settledNow();
    }

    QTcpSocket socket_;
    QTimer timer_;
    bool settled_ = false;
    bool connected_ = false;
};

} // namespace

QCoro::Task<int> waitForPort(QString host, int port, PortWait plan) {
    for (int attempt = 1; attempt <= plan.tries; ++attempt) {
        bool connected = false;
        {
            ConnectAttempt probe(host, static_cast<quint16>(port), time::scaled(plan.tryLimit));
            if (!probe.isSettled())
                co_await qCoro(&probe, &ConnectAttempt::settledNow);
            connected = probe.isConnected();
        }
        if (connected)
            co_return attempt;
        co_await pauseFor(time::scaled(plan.pause));
    }
    co_return 0;
}

} // namespace kes

#include "port_wait.moc"
