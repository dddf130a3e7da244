// The transfer that carries the large downloads, through each engine the build has: whom it
// trusts, which redirects it follows, and that a sink's refusal ends it.
#include "app/services/net/file_transfer.h"
#include "app/services/net/network.h"
#include "app/timing.h"
#include "common/time_scale.h"
#include "tests/support/dev_service.h"
#include "tests/support/tiny_http.h"

#include <QTest>

using kes::net::FileTransfer;

namespace {

// The limits the component download holds a transfer to, twice over for a loaded machine.
const int kHeadMs = 2 * kes::time::scaledMs(kes::timing::kComponentResponse);
const int kBodyMs = 2 * kes::time::scaledMs(kes::timing::kComponentSilence);

struct Got {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    bool refused = false;
};

// The whole transfer; the body is taken only for a 200. `limit` bytes at most go to the sink,
// which refuses what would pass it.
Got fetch(const QUrl& url, qint64 limit = -1) {
    Got got;
    FileTransfer transfer(kes::net::request(url));
    if (!QTest::qWaitFor([&] { return transfer.status() != 0 || transfer.ended(); }, kHeadMs))
        return got;
    got.status = transfer.status();
    if (got.status == 200) {
        transfer.accept([&](const char* data, qint64 n) {
            if (limit >= 0 && got.body.size() + n > limit)
                return false;
            got.body.append(data, n);
            return true;
        });
        if (!QTest::qWaitFor([&] { return transfer.ended(); }, kBodyMs))
            return got;
    }
    got.error = transfer.error();
    got.refused = transfer.refused();
    return got;
}

void addEngineRows(const char* caseName) {
    for (const char* engine : {"default", "qt"})
        QTest::newRow((QByteArray(caseName) + " / " + engine).constData()) << QByteArray(engine);
}

void useEngine(const QByteArray& engine) {
    if (engine == "default")
        qunsetenv("KES_FILE_TRANSFER");
    else
        qputenv("KES_FILE_TRANSFER", engine);
}

} // namespace

class FileTransferTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        // Every request of this process trusts this service's CA (the dev CA of a dev build).
        QVERIFY2(trusted_.start(), qPrintable(trusted_.lastError()));
    }

    void trustIsTheClients_data() {
        QTest::addColumn<QByteArray>("engine");
        QTest::addColumn<QString>("server"); // "trusted" or "another CA"
        for (const char* server : {"trusted", "another CA"})
            for (const char* engine : {"default", "qt"})
                QTest::newRow((QByteArray(server) + " / " + engine).constData())
                    << QByteArray(engine) << QString::fromLatin1(server);
    }
    void trustIsTheClients() {
        QFETCH(QByteArray, engine);
        QFETCH(QString, server);
        useEngine(engine);
        QUrl url(trusted_.url(QStringLiteral("/_pub/ip")));
        kes::test::DevService stranger; // a CA of its own, trusted by nobody
        QTemporaryDir strangerCa;
        if (server == QLatin1String("another CA")) {
            kes::test::DevService::Options options;
            options.extraArguments = {QStringLiteral("--ca-dir"), strangerCa.path()};
            options.setEnvironment = false;
            QVERIFY2(stranger.start({}, options), qPrintable(stranger.lastError()));
            url = QUrl(stranger.url(QStringLiteral("/_pub/ip")));
        }
        const Got got = fetch(url);
        if (server == QLatin1String("trusted")) {
            QCOMPARE(got.status, 200);
            QCOMPARE(got.error, QNetworkReply::NoError);
            QVERIFY(got.body.contains("\"ip\""));
        } else {
            QCOMPARE(got.status, 0);
            QCOMPARE(got.error, QNetworkReply::SslHandshakeFailedError);
        }
    }

    void redirectsStayWithinTheOrigin_data() {
        QTest::addColumn<QByteArray>("engine");
        addEngineRows("redirects");
    }
    void redirectsStayWithinTheOrigin() {
        QFETCH(QByteArray, engine);
        useEngine(engine);
        kes::test::TinyHttp origin, elsewhere;
        origin.on(QStringLiteral("/file"), kes::test::TinyResponse{200, "the file"});
        origin.on(QStringLiteral("/near"),
                  kes::test::TinyResponse{302, "moved", {}, false, "text/plain", "/file"});
        elsewhere.on(QStringLiteral("/file"), kes::test::TinyResponse{200, "someone else's file"});
        origin.on(
            QStringLiteral("/far"),
            kes::test::TinyResponse{
                302, "moved", {}, false, "text/plain", elsewhere.url(QStringLiteral("/file")).toUtf8()});

        const Got near = fetch(QUrl(origin.url(QStringLiteral("/near"))));
        QCOMPARE(near.status, 200);
        QCOMPARE(near.body, QByteArray("the file"));

        const Got far = fetch(QUrl(origin.url(QStringLiteral("/far"))));
        QCOMPARE(far.status, 302);
        QVERIFY(far.body.isEmpty());
        QCOMPARE(elsewhere.hits(QStringLiteral("/file")), 0);
    }

    void refusingSinkEndsTheTransfer_data() {
        QTest::addColumn<QByteArray>("engine");
        addEngineRows("refused");
    }
    void refusingSinkEndsTheTransfer() {
        QFETCH(QByteArray, engine);
        useEngine(engine);
        kes::test::TinyHttp server;
        server.on(QStringLiteral("/big"), kes::test::TinyResponse{200, QByteArray(4 * 1024 * 1024, 'x')});
        const Got got = fetch(QUrl(server.url(QStringLiteral("/big"))), 1024 * 1024);
        QCOMPARE(got.status, 200);
        QVERIFY(got.refused);
        QVERIFY(got.body.size() <= 1024 * 1024);
    }

  private:
    kes::test::DevService trusted_;
};

QTEST_GUILESS_MAIN(FileTransferTest)
#include "file_transfer_test.moc"
