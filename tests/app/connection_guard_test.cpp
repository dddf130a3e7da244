// The exit probes against a scripted local HTTP server (also standing in for the local proxy).
#include "app/services/connection_guard.h"
#include "app/services/net/port_wait.h"
#include "tests/support/tiny_http.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;
using kes::test::TinyHttp;
using kes::test::TinyResponse;

class ConnectionGuardTest : public QObject {
    Q_OBJECT

    static QString closedPortUrl() {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        return QStringLiteral("http://127.0.0.1:%1/x").arg(s.serverPort()); // closed when s goes
    }

  private slots:
    void exitAddressAnswers() {
        TinyHttp http;
        struct Case {
            const char* name;
            TinyResponse response;
            bool jsonIp;
            std::optional<QString> expected;
        };
        const QByteArray big(70 * 1024, 'a');
        const std::vector<Case> cases = {
            {"plain text, trimmed", {200, " \t203.0.113.7\r\n"}, false, QStringLiteral("203.0.113.7")},
            {"empty body is no address", {200, ""}, false, std::nullopt},
            {"white space only", {200, "  \n"}, false, std::nullopt},
            {"not 200", {500, "203.0.113.7"}, false, std::nullopt},
            {"204", {204, ""}, false, std::nullopt},
            {"malformed UTF-8",
             {200, "\xff\xfe"
                   "1.2.3.4"},
             false,
             std::nullopt},
            {"json ip",
             {200, R"({"ip":"198.51.100.20"})", {}, false, "application/json"},
             true,
             QStringLiteral("198.51.100.20")},
            {"json without ip", {200, R"({"addr":"1.2.3.4"})"}, true, std::nullopt},
            {"json that is a list", {200, R"(["1.2.3.4"])"}, true, std::nullopt},
            {"not json", {200, "1.2.3.4"}, true, std::nullopt},
            {"json ip empty", {200, R"({"ip":""})"}, true, std::nullopt},
            {"huge body", {200, big}, false, std::nullopt},
            {"head later than its limit", {200, "1.2.3.4", 10s}, false, std::nullopt},
            {"body stalls", {200, "1.2.3.4-and-some-more", {}, true}, false, std::nullopt},
        };
        int i = 0;
        for (const Case& c : cases) {
            const QString path = QStringLiteral("/c%1").arg(i++);
            http.on(path, c.response);
            auto got = QCoro::waitFor(kes::probeExitIp(http.url(path), c.jsonIp));
            QVERIFY2(got == c.expected, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.name),
                                                                                got.value_or("<nothing>"))));
        }
        QCOMPARE(QCoro::waitFor(kes::probeExitIp(closedPortUrl())), std::nullopt);
    }

    void reachability() {
        TinyHttp http;
        http.on("/204", {204, ""});
        http.on("/200", {200, QByteArray(200 * 1024, 'x')}); // body read and dropped, whatever its size
        http.on("/500", {500, ""});
        http.on("/slow", {204, "", 20s});
        QVERIFY(QCoro::waitFor(kes::probeReach(http.url("/204"))));
        QVERIFY(QCoro::waitFor(kes::probeReach(http.url("/200"))));
        QVERIFY(!QCoro::waitFor(kes::probeReach(http.url("/500"))));
        QVERIFY(!QCoro::waitFor(kes::probeReach(http.url("/slow"))));
        QVERIFY(!QCoro::waitFor(kes::probeReach(closedPortUrl())));
    }

    // The proxied probe asks the service echo through 127.0.0.1:<local proxy port>.
    void throughTheLocalProxy() {
        TinyHttp proxy;
        qputenv("KES_SERVICE_ORIGIN", "http://echo.invalid");
        qputenv("KES_LOCAL_PROXY_PORT", QByteArray::number(proxy.port()));
        proxy.on("/api/echo", {200, "127.0.0.2\n"});
        QCOMPARE(QCoro::waitFor(kes::probeExitIpViaProxy()), QStringLiteral("127.0.0.2"));
        QCOMPARE(proxy.hits("/api/echo"), 1);
        proxy.on("/api/echo", {200, ""});
        QCOMPARE(QCoro::waitFor(kes::probeExitIpViaProxy()), std::nullopt);
        proxy.on("/api/echo", {502, "127.0.0.2"});
        QCOMPARE(QCoro::waitFor(kes::probeExitIpViaProxy()), std::nullopt);
        // nothing listening on the proxy port
        QTcpServer gone;
        gone.listen(QHostAddress::LocalHost, 0);
        qputenv("KES_LOCAL_PROXY_PORT", QByteArray::number(gone.serverPort()));
        gone.close();
        QCOMPARE(QCoro::waitFor(kes::probeExitIpViaProxy()), std::nullopt);
        qunsetenv("KES_LOCAL_PROXY_PORT");
        qunsetenv("KES_SERVICE_ORIGIN");
    }

    void portWaitTries() {
        // find a free port, then start listening only after a few tries
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        const quint16 port = server.serverPort();
        server.close();
        const kes::PortWait plan{24, 600ms, 500ms};
        // at the test scale each refused try costs its 5 ms pause; open after ~4 tries
        QTimer::singleShot(22, this, [&] { server.listen(QHostAddress::LocalHost, port); });
        const int attempt = QCoro::waitFor(kes::waitForPort(QStringLiteral("127.0.0.1"), port, plan));
        QVERIFY2(attempt >= 2 && attempt <= 24, qPrintable(QString::number(attempt)));

        server.close();
        QElapsedTimer t;
        t.start();
        QCOMPARE(QCoro::waitFor(kes::waitForPort(QStringLiteral("127.0.0.1"), port, {3, 600ms, 500ms})), 0);
        QVERIFY(t.elapsed() < 1000);
    }
};

QTEST_GUILESS_MAIN(ConnectionGuardTest)
#include "connection_guard_test.moc"
