// The shared API client across changes of the network path: after any host call that may have
// moved the path (or a status answer that shows the tunnel came up or went down by itself), the
// next request opens a new connection instead of one opened the other way; requests in flight
// finish on their own connection.
#include "app/services/net/json_exchange.h"
#include "app/services/net/network.h"
#include "app/services/vpn_channel.h"
#include "app/timing.h"
#include "tests/support/scripted_host.h"

#include <QCoroTask>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace std::chrono_literals;
using kes::Value;
using kes::test::ScriptedHost;
using kes::test::ScriptedReply;
namespace vpn = kes::vpn;
namespace net = kes::net;

namespace {

// HTTP/1.1 on loopback that keeps its connections open, counts them, and can hold its answers.
class KeepAliveServer : public QObject {
  public:
    KeepAliveServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                ++connections_;
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/ping").arg(server_.serverPort())); }
    int connections() const { return connections_; }
    int requests() const { return requests_; }
    void hold(bool on) {
        holding_ = on;
        if (!on)
            for (QTcpSocket* s : std::exchange(held_, {}))
                answer(s);
    }

  private:
    void read(QTcpSocket* s) {
        QByteArray& seen = seen_[s];
        seen += s->readAll();
        for (qsizetype end; (end = seen.indexOf("\r\n\r\n")) >= 0; seen.remove(0, end + 4)) {
            ++requests_;
            if (holding_)
                held_ << s;
            else
                answer(s);
        }
    }
    static void answer(QTcpSocket* s) {
        s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
    }

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> seen_;
    QList<QTcpSocket*> held_;
    bool holding_ = false;
    int connections_ = 0;
    int requests_ = 0;
};

QCoro::Task<bool> fetchVia(QUrl url) {
    const QByteArray verb = QByteArrayLiteral("GET");
    const auto x = co_await net::exchangeJson(net::sharedClient(), net::request(url), verb, {}, 5s,
                                              net::OnTimeLimit::Abort);
    co_return x.outcome == net::JsonExchange::Outcome::Object;
}

QCoro::Task<bool> invoke(vpn::Call call) {
    const auto answer = co_await kes::vpnChannel().invoke(std::move(call), kes::timing::kVpnConnect);
    co_return answer.has_value();
}

std::string nameOf(vpn::Method m) {
    return std::string(vpn::methodName(m));
}

} // namespace

class NetworkPathTest : public QObject {
    Q_OBJECT
    KeepAliveServer server_;

    bool fetch() { return QCoro::waitFor(fetchVia(server_.url())); }

  private slots:
    void init() { net::networkPathChanged(); } // each case starts without a pooled connection

    // Without a change the client keeps using its connection: the cases below mean something.
    void connectionsAreReusedWhileThePathStays() {
        const int before = server_.connections();
        QVERIFY(fetch());
        QVERIFY(fetch());
        QCOMPARE(server_.connections(), before + 1);
    }

    void hostCallsThatMayMoveThePathDropThePool() {
        const struct {
            const char* name;
            vpn::Method method;
            ScriptedReply reply;
            bool drops;
        } cases[] = {
            {"tunnel up", vpn::Method::Connect, ScriptedReply::value(Value(true)), true},
            {"tunnel refused", vpn::Method::Connect, ScriptedReply::value(Value(false)), true},
            {"tunnel past its limit", vpn::Method::Connect, ScriptedReply::value(Value(true), 45s), true},
            {"fallback proxy up", vpn::Method::ConnectProxy, ScriptedReply::value(Value(true)), true},
            {"system proxy set", vpn::Method::SetProxy, ScriptedReply::value(Value(true)), true},
            {"system proxy cleared", vpn::Method::ClearProxy, ScriptedReply::value(Value(true)), true},
            {"taken down", vpn::Method::Disconnect, ScriptedReply::value(Value(true)), true},
            {"stop failed", vpn::Method::Disconnect, ScriptedReply::error("weird", "x"), true},
            {"component check", vpn::Method::KernelReady, ScriptedReply::value(Value(true)), false},
            {"proxy check", vpn::Method::ProxyRunning, ScriptedReply::value(Value(true)), false},
        };
        for (const auto& c : cases) {
            ScriptedHost host(this);
            host.on(nameOf(c.method), c.reply);
            host.bindLibrary();
            QVERIFY2(fetch(), c.name);
            const int before = server_.connections();
            QCoro::waitFor(invoke(vpn::call::plain(c.method)));
            QVERIFY2(fetch(), c.name);
            QVERIFY2(server_.connections() == before + (c.drops ? 1 : 0), c.name);
        }
    }

    // The tunnel came up or went down without a call of ours: the status answers show it.
    void statusAnswersThatFlipDropThePool() {
        ScriptedHost host(this);
        host.on(nameOf(vpn::Method::Status),
                std::vector{ScriptedReply::value(Value("connected")), ScriptedReply::value(Value("connected")),
                            ScriptedReply::value(Value("disconnected")), ScriptedReply::error("weird", "x"),
                            ScriptedReply::value(Value("connected"))});
        host.bindLibrary();
        const struct {
            const char* name;
            bool drops;
        } answers[] = {
            {"first answer after a path change: nothing to compare", false},
            {"still connected", false},
            {"went down", true},
            {"failed query", false},
            {"came up again", true},
        };
        QVERIFY(fetch());
        for (const auto& a : answers) {
            const int before = server_.connections();
            QCoro::waitFor(invoke(vpn::call::plain(vpn::Method::Status)));
            QVERIFY2(fetch(), a.name);
            QVERIFY2(server_.connections() == before + (a.drops ? 1 : 0), a.name);
        }
    }

    // A request already out when the path changes is not stalled by the change.
    void aRequestInFlightFinishes() {
        ScriptedHost host(this);
        host.on(nameOf(vpn::Method::Disconnect), ScriptedReply::value(Value(true)));
        host.bindLibrary();
        QVERIFY(fetch());
        server_.hold(true);
        const int seen = server_.requests();
        auto inFlight = fetchVia(server_.url());
        QTRY_COMPARE(server_.requests(), seen + 1);
        const int before = server_.connections();
        QCoro::waitFor(invoke(vpn::call::plain(vpn::Method::Disconnect)));
        server_.hold(false);
        QVERIFY(QCoro::waitFor(std::move(inFlight)));
        QVERIFY(fetch());
        QCOMPARE(server_.connections(), before + 1);
    }
};

QTEST_GUILESS_MAIN(NetworkPathTest)
#include "network_path_test.moc"
