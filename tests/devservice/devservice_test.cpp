// The devservice itself: its start line, TLS with its own CA, exact Range slices, injected
// faults and their reset, the downloads folder that cannot be escaped, and the address echo
// that follows the reported tunnel.
#include "tests/support/dev_service.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

using kes::test::DevService;

namespace {

struct Fetched {
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray contentRange;
};

Fetched fetch(QNetworkAccessManager& nam, QNetworkRequest request) {
    QNetworkReply* reply = nam.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Fetched f{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
              reply->error(), reply->rawHeader("Content-Range")};
    reply->deleteLater();
    return f;
}

QNetworkRequest trusting(const QString& url, const QString& caPath) {
    QNetworkRequest r{QUrl(url)};
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.addCaCertificates(QSslCertificate::fromPath(caPath));
    c.setPeerVerifyMode(QSslSocket::VerifyPeer);
    r.setSslConfiguration(c);
    return r;
}

} // namespace

class DevserviceTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init() { QVERIFY2(m_service.reset(), qPrintable(m_service.lastError())); }
    void printsOriginAndCaAndSetsEnvironment();
    void tlsIsVerifiedWithItsCa_data();
    void tlsIsVerifiedWithItsCa();
    void rangeSlicesExactBytes_data();
    void rangeSlicesExactBytes();
    void faultTakesEffectAndResetClearsIt_data();
    void faultTakesEffectAndResetClearsIt();
    void packageFaultsWithRanges_data();
    void packageFaultsWithRanges();
    void downloadsStayInsideTheirFolder_data();
    void downloadsStayInsideTheirFolder();
    void apiRefusesWithoutHeadersOrToken_data();
    void apiRefusesWithoutHeadersOrToken();
    void sessionsEndUnusedOrPastTheAccountsLimit();
    void echoFollowsTheReportedTunnel();
    void versionDescribesItsPackages();
    void cashierPagePaysTheOrder();

  private:
    // "" for a token the service takes, else its refusal.
    QString meRefusal(const QString& token);
    bool advanceClock(qint64 seconds);
    int liveSessions();

    QTemporaryDir m_dir;
    QByteArray m_file; // downloads/ok.bin
    DevService m_service;
    QNetworkAccessManager m_nam;
};

void DevserviceTest::initTestCase() {
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(m_dir.path()).mkdir("downloads"));
    m_file.resize(200000);
    for (int i = 0; i < m_file.size(); ++i)
        m_file[i] = static_cast<char>((i * 7 + i / 256) & 0xff);
    QFile ok(m_dir.filePath("downloads/ok.bin"));
    QVERIFY(ok.open(QIODevice::WriteOnly));
    ok.write(m_file);
    ok.close();
    QFile secret(m_dir.filePath("secret.txt"));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("outside the downloads folder");
    secret.close();
    QVERIFY(QFile::link(m_dir.filePath("secret.txt"), m_dir.filePath("downloads/link.bin")));

    const QJsonObject state{
        {"nodes", QJsonArray{QJsonObject{{"id", "lo-1"},
                                         {"name", "本地 01"},
                                         {"endpoint", "127.0.0.1"},
                                         {"exit_ip", "203.0.113.31"}},
                             QJsonObject{{"id", "a/b"}, {"name", "斜杠"}, {"endpoint", "127.0.0.3"}}}}};
    DevService::Options options;
    options.downloadsDir = m_dir.filePath("downloads");
    QVERIFY2(m_service.start(state, options), qPrintable(m_service.lastError()));
}

void DevserviceTest::printsOriginAndCaAndSetsEnvironment() {
    QVERIFY(QRegularExpression(R"(^https://127\.0\.0\.1:\d+$)").match(m_service.origin()).hasMatch());
    const QList<QSslCertificate> ca = QSslCertificate::fromPath(m_service.caPath());
    QCOMPARE(ca.size(), 1);
    QCOMPARE(ca.first().subjectInfo(QSslCertificate::CommonName).value(0), QString("Kestrel Dev CA"));
    QCOMPARE(qEnvironmentVariable("KES_SERVICE_ORIGIN"), m_service.origin());
    QCOMPARE(qEnvironmentVariable("KES_EXTRA_CA"), m_service.caPath());
    QCOMPARE(qEnvironmentVariable("KES_PUBLIC_IP_ECHO_URL"), m_service.origin() + "/_pub/ip");
    QCOMPARE(qEnvironmentVariable("KES_CONNECTIVITY_CHECK_URL"), m_service.origin() + "/_pub/generate_204");
}

void DevserviceTest::tlsIsVerifiedWithItsCa_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("trustCa");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("address, dev CA") << "127.0.0.1" << true << true;
    QTest::newRow("localhost, dev CA") << "localhost" << true << true;
    QTest::newRow("system store only") << "127.0.0.1" << false << false;
}

void DevserviceTest::tlsIsVerifiedWithItsCa() {
    QFETCH(QString, host);
    QFETCH(bool, trustCa);
    QFETCH(bool, accepted);
    const QString url = "https://" + host + ":" + QString::number(m_service.port()) + "/_pub/generate_204";
    QNetworkRequest request = trustCa ? trusting(url, m_service.caPath()) : QNetworkRequest(QUrl(url));
    QNetworkAccessManager fresh; // no connection left over from an earlier row
    const Fetched f = fetch(fresh, request);
    if (accepted) {
        QCOMPARE(f.error, QNetworkReply::NoError);
        QCOMPARE(f.status, 204);
        QVERIFY(f.body.isEmpty());
    } else {
        QCOMPARE(f.error, QNetworkReply::SslHandshakeFailedError);
    }
}

void DevserviceTest::rangeSlicesExactBytes_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last"); // inclusive
    const QString file = "/downloads/ok.bin";
    const QString package = "/updates/Kestrel-Setup-1.2.32.exe"; // 3 MiB of generated bytes
    QTest::newRow("file, no range") << file << QByteArray() << 200 << 0LL << 199999LL;
    QTest::newRow("file, closed range") << file << QByteArray("bytes=10-19") << 206 << 10LL << 19LL;
    QTest::newRow("file, open range") << file << QByteArray("bytes=199990-") << 206 << 199990LL << 199999LL;
    QTest::newRow("file, suffix range") << file << QByteArray("bytes=-5") << 206 << 199995LL << 199999LL;
    QTest::newRow("file, end past size")
        << file << QByteArray("bytes=199999-300000") << 206 << 199999LL << 199999LL;
    QTest::newRow("file, start past end") << file << QByteArray("bytes=200000-") << 416 << 0LL << -1LL;
    QTest::newRow("package, block edge")
        << package << QByteArray("bytes=65530-65545") << 206 << 65530LL << 65545LL;
    QTest::newRow("package, resume at 3 MiB - 100")
        << package << QByteArray("bytes=3145628-") << 206 << 3145628LL << 3145727LL;
}

void DevserviceTest::rangeSlicesExactBytes() {
    QFETCH(QString, path);
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    const Fetched whole = fetch(m_nam, trusting(m_service.url(path), m_service.caPath()));
    QCOMPARE(whole.status, 200);
    QNetworkRequest request = trusting(m_service.url(path), m_service.caPath());
    if (!range.isEmpty())
        request.setRawHeader("Range", range);
    const Fetched part = fetch(m_nam, request);
    QCOMPARE(part.status, status);
    if (path.startsWith("/downloads/"))
        QCOMPARE(whole.body, m_file);
    if (status == 416) {
        QCOMPARE(part.contentRange, "bytes */" + QByteArray::number(whole.body.size()));
        return;
    }
    QCOMPARE(part.body, whole.body.mid(first, last - first + 1));
    if (status == 206)
        QCOMPARE(part.contentRange, "bytes " + QByteArray::number(first) + "-" + QByteArray::number(last) +
                                        "/" + QByteArray::number(whole.body.size()));
}

void DevserviceTest::faultTakesEffectAndResetClearsIt_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("desc");
    QTest::addColumn<int>("status"); // of the faulted answer; 0: no answer
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("minMs");     // the faulted answer takes at least this long
    QTest::addColumn<int>("bodyBytes"); // -1: check `body` instead
    QTest::newRow("status and html body")
        << "/api/plans" << QJsonObject{{"status", 500}, {"body", "<html>oops</html>"}} << 500
        << QByteArray("<html>oops</html>") << 0 << -1;
    QTest::newRow("delay") << "/api/plans" << QJsonObject{{"delay_ms", 150}} << 200 << QByteArray() << 150
                           << -2;
    QTest::newRow("cut") << "/api/plans" << QJsonObject{{"mode", "cut"}} << 0 << QByteArray() << 0 << -2;
    QTest::newRow("not json") << "/api/plans" << QJsonObject{{"mode", "nonjson"}} << 200
                              << QByteArray("<html><head><title>502 Bad Gateway</title></head><body><h1>502 "
                                            "Bad Gateway</h1></body></html>")
                              << 0 << -1;
    QTest::newRow("cut at 1000 bytes") << "/probe/100000" << QJsonObject{{"mode", "cut_at"}, {"cut_at", 1000}}
                                       << 200 << QByteArray() << 0 << 1000;
    QTest::newRow("truncated to half")
        << "/probe/100000" << QJsonObject{{"mode", "truncate"}} << 200 << QByteArray() << 0 << 50000;
    QTest::newRow("prefix path") << "/probe/*" << QJsonObject{{"status", 503}, {"body", "busy"}} << 503
                                 << QByteArray("busy") << 0 << -1;
}

void DevserviceTest::faultTakesEffectAndResetClearsIt() {
    QFETCH(QString, path);
    QFETCH(QJsonObject, desc);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, minMs);
    QFETCH(int, bodyBytes);
    const QByteArray target = path.endsWith('*') ? "/probe/100000" : path.toUtf8();
    const DevService::Reply normal = m_service.call("GET", target);
    QCOMPARE(normal.status, 200);

    QVERIFY2(m_service.fault(path, desc), qPrintable(m_service.lastError()));
    QElapsedTimer clock;
    clock.start();
    const DevService::Reply faulted = m_service.call("GET", target);
    QVERIFY(clock.elapsed() >= minMs);
    QCOMPARE(faulted.status, status);
    if (bodyBytes == -1)
        QCOMPARE(faulted.body, body);
    else if (bodyBytes >= 0)
        QCOMPARE(faulted.body, normal.body.left(bodyBytes));
    // a fault without "times" lasts until the reset
    QCOMPARE(m_service.call("GET", target).status, status);

    QVERIFY(m_service.reset());
    const DevService::Reply after = m_service.call("GET", target);
    QCOMPARE(after.status, 200);
    QCOMPARE(after.body, normal.body);
}

void DevserviceTest::packageFaultsWithRanges_data() {
    QTest::addColumn<QJsonObject>("desc");
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("first");  // the body is the package's bytes from here ...
    QTest::addColumn<qint64>("length"); // ... this many
    const QJsonObject cut{{"mode", "cut_at"}, {"cut_at", 1000000}};
    QTest::newRow("range ignored") << QJsonObject{{"mode", "ignore_range"}} << QByteArray("bytes=100-") << 200
                                   << 0LL << 3145728LL;
    QTest::newRow("range refused") << QJsonObject{{"mode", "range_416"}} << QByteArray("bytes=100-") << 416
                                   << 0LL << 0LL;
    QTest::newRow("refusal needs a range")
        << QJsonObject{{"mode", "range_416"}} << QByteArray() << 200 << 0LL << 3145728LL;
    QTest::newRow("cut, whole body") << cut << QByteArray() << 200 << 0LL << 1000000LL;
    QTest::newRow("cut, resumed before it")
        << cut << QByteArray("bytes=600000-") << 206 << 600000LL << 400000LL;
    QTest::newRow("cut, resumed after it") << cut << QByteArray("bytes=1200000-") << 206 << 1200000LL << 0LL;
    QTest::newRow("stalled") << QJsonObject{{"mode", "stall_at"}, {"cut_at", 5000}} << QByteArray() << 200
                             << 0LL << 5000LL;
    QTest::newRow("length withheld") << QJsonObject{{"mode", "no_length"}} << QByteArray() << 200 << 0LL
                                     << 3145728LL;
}

void DevserviceTest::packageFaultsWithRanges() {
    QFETCH(QJsonObject, desc);
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(qint64, first);
    QFETCH(qint64, length);
    const QByteArray target = "/updates/Kestrel-Setup-1.2.32.exe";
    const QByteArray whole = m_service.call("GET", target).body;
    QCOMPARE(whole.size(), 3145728);
    QCOMPARE(m_service.slice(target, 10, 5), whole.mid(10, 5));
    QVERIFY(m_service.fault(QString::fromLatin1(target), desc));
    QList<QPair<QByteArray, QByteArray>> headers;
    if (!range.isEmpty())
        headers.append(qMakePair(QByteArray("Range"), range));
    const DevService::Reply r = m_service.call("GET", target, {}, headers, 1000);
    QCOMPARE(r.status, status);
    QCOMPARE(r.body.size(), length);
    QCOMPARE(r.body, whole.mid(first, length));
    if (desc.value("mode") == "no_length")
        QVERIFY(r.header("content-length").isEmpty());
}

void DevserviceTest::downloadsStayInsideTheirFolder_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    QTest::newRow("plain name") << QByteArray("/downloads/ok.bin") << 200;
    QTest::newRow("dot dot") << QByteArray("/downloads/../secret.txt") << 400;
    QTest::newRow("escaped slash") << QByteArray("/downloads/..%2Fsecret.txt") << 400;
    QTest::newRow("escaped dots") << QByteArray("/downloads/%2e%2e%2fsecret.txt") << 400;
    QTest::newRow("backslash") << QByteArray("/downloads/..%5Csecret.txt") << 400;
    QTest::newRow("hidden file") << QByteArray("/downloads/.secret") << 400;
    QTest::newRow("absolute path") << QByteArray("/downloads//etc/passwd") << 400;
    QTest::newRow("link out of the folder") << QByteArray("/downloads/link.bin") << 404;
    QTest::newRow("missing") << QByteArray("/downloads/none.exe") << 404;
    QTest::newRow("nul byte") << QByteArray("/downloads/ok.bin%00.txt") << 400;
}

void DevserviceTest::downloadsStayInsideTheirFolder() {
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    const DevService::Reply r = m_service.call("GET", target);
    QCOMPARE(r.status, status);
    QVERIFY(!r.body.contains("outside the downloads folder"));
}

void DevserviceTest::apiRefusesWithoutHeadersOrToken_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<bool>("capabilities");
    QTest::addColumn<QByteArray>("token"); // "good": a fresh session
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error"); // empty: "ok" true
    QTest::newRow("me") << QByteArray("GET") << QByteArray("/api/me") << true << QByteArray("good") << 200
                        << QString();
    QTest::newRow("no capability header")
        << QByteArray("GET") << QByteArray("/api/me") << false << QByteArray("good") << 400
        << QString("客户端版本过低，请升级到最新版本后重试");
    QTest::newRow("no token") << QByteArray("GET") << QByteArray("/api/me") << true << QByteArray() << 401
                              << QString("未登录");
    QTest::newRow("unknown token") << QByteArray("GET") << QByteArray("/api/nodes") << true
                                   << QByteArray("feedbeef") << 401 << QString("登录已失效，请重新登录");
    QTest::newRow("node id with escaped slash")
        << QByteArray("POST") << QByteArray("/api/nodes/a%2Fb/connect") << true << QByteArray("good") << 200
        << QString();
    QTest::newRow("node id with bare slash") << QByteArray("POST") << QByteArray("/api/nodes/a/b/connect")
                                             << true << QByteArray("good") << 404 << QString("接口不存在");
    QTest::newRow("unknown node") << QByteArray("POST") << QByteArray("/api/nodes/zz/connect") << true
                                  << QByteArray("good") << 404 << QString("线路不存在");
    QTest::newRow("plans need nothing")
        << QByteArray("GET") << QByteArray("/api/plans") << false << QByteArray() << 200 << QString();
}

void DevserviceTest::apiRefusesWithoutHeadersOrToken() {
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(bool, capabilities);
    QFETCH(QByteArray, token);
    QFETCH(int, status);
    QFETCH(QString, error);
    QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", "application/json"}};
    if (capabilities)
        headers.append(qMakePair(QByteArray("X-Client-Capabilities"), QByteArray(DevService::capabilities)));
    if (token == "good")
        token = m_service.login().toUtf8();
    if (!token.isEmpty())
        headers.append({"Authorization", "Bearer " + token});
    const QByteArray body =
        method == "POST" ? QByteArray(R"({"device_id":"0123456789abcdef0123456789abcdef"})") : QByteArray();
    const DevService::Reply r = m_service.call(method, target, body, headers);
    QCOMPARE(r.status, status);
    const QJsonObject reply = r.json();
    QCOMPARE(reply.value("ok").toBool(), error.isEmpty());
    QCOMPARE(reply.value("error").toString(), error);
    if (target.endsWith("/connect") && error.isEmpty()) {
        const QString conf = reply.value("conf").toString();
        QVERIFY(conf.startsWith("[Interface]\nPrivateKey = "));
        QVERIFY(conf.contains("# kes-dev-report = " + m_service.origin() + "/_dev/tunnel/a%2Fb\n"));
        QVERIFY(conf.contains("\n[Peer]\nPublicKey = "));
        QVERIFY(conf.contains("Endpoint = 127.0.0.3:51820"));
    }
}

QString DevserviceTest::meRefusal(const QString& token) {
    const DevService::Reply r = m_service.call(
        "GET", "/api/me", {},
        {{"X-Client-Capabilities", DevService::capabilities}, {"Authorization", "Bearer " + token.toUtf8()}});
    const QJsonObject reply = r.json();
    return reply.value("ok").toBool() && r.status == 200 ? QString() : reply.value("error").toString("?");
}

bool DevserviceTest::advanceClock(qint64 seconds) {
    const QByteArray body = QJsonDocument(QJsonObject{{"advance_s", seconds}}).toJson(QJsonDocument::Compact);
    return m_service.call("POST", "/_dev/clock", body, {{"Content-Type", "application/json"}})
        .json()
        .value("ok")
        .toBool();
}

int DevserviceTest::liveSessions() {
    return m_service.call("GET", "/_dev/state").json().value("sessions").toInt(-1);
}

// The service's clock is moved forward instead of waited for.
void DevserviceTest::sessionsEndUnusedOrPastTheAccountsLimit() {
    QVERIFY(m_service.reset(true));
    constexpr qint64 day = 86400;
    const QString expired = QStringLiteral("登录已失效，请重新登录");

    const QString token = m_service.login();
    QVERIFY(!token.isEmpty());
    QCOMPARE(meRefusal(token), QString());
    // each use starts the 30 days again
    for (int i = 0; i < 3; ++i) {
        QVERIFY(advanceClock(29 * day));
        QCOMPARE(meRefusal(token), QString());
    }
    QVERIFY(advanceClock(30 * day));
    QCOMPARE(meRefusal(token), expired);
    QCOMPARE(meRefusal(token), expired); // gone for good, not revived by being asked for

    // Unused sessions are swept out, not only refused when they come back: after the next
    // sign-in only it is left (the seeded device and the first sign-in went idle).
    QVERIFY(advanceClock(31 * day));
    const QString fresh = m_service.login();
    QCOMPARE(meRefusal(fresh), QString());
    QCOMPARE(liveSessions(), 1);

    // An account keeps its 100 most recently used sessions: a login storm holds no more.
    const QString free = QStringLiteral("free@kestrel.test");
    QStringList tokens;
    for (int i = 0; i < 100; ++i)
        tokens << m_service.login(free, QString::fromLatin1(DevService::demoPassword));
    QVERIFY(!tokens.contains(QString()));
    QCOMPARE(meRefusal(tokens.first()), QString()); // used again: now the second is the oldest
    tokens << m_service.login(free, QString::fromLatin1(DevService::demoPassword));
    QCOMPARE(liveSessions(), 101);
    QCOMPARE(meRefusal(tokens[1]), expired);
    QCOMPARE(meRefusal(tokens.first()), QString());
    QCOMPARE(meRefusal(tokens.last()), QString());
    QCOMPARE(meRefusal(fresh), QString()); // another account's session is not touched
    for (int i = 0; i < 20; ++i)
        m_service.login(free, QString::fromLatin1(DevService::demoPassword));
    QCOMPARE(liveSessions(), 101);
    QVERIFY(m_service.reset(true));
}

void DevserviceTest::echoFollowsTheReportedTunnel() {
    auto echoFrom = [this](const QString& source) {
        QSslSocket socket;
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        c.setCaCertificates(QSslCertificate::fromPath(m_service.caPath()));
        socket.setSslConfiguration(c);
        if (!socket.bind(QHostAddress(source)))
            return QByteArray("bind failed");
        socket.connectToHostEncrypted("127.0.0.1", m_service.port());
        if (!socket.waitForEncrypted(5000))
            return QByteArray("no tls");
        socket.write("GET /api/echo HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        QByteArray raw;
        while (socket.waitForReadyRead(5000))
            raw += socket.readAll();
        return raw.mid(raw.indexOf("\r\n\r\n") + 4).trimmed();
    };
    QCOMPARE(echoFrom("127.0.0.1"), QByteArray("127.0.0.1"));
    QVERIFY(m_service.setTunnel("lo-1", true));
    QCOMPARE(echoFrom("127.0.0.1"), QByteArray("203.0.113.31"));
    QCOMPARE(echoFrom("127.0.0.2"), QByteArray("127.0.0.2")); // through a proxy bound elsewhere
    QCOMPARE(m_service.call("GET", "/_pub/ip").json().value("ip").toString(), QString("203.0.113.31"));
    QVERIFY(m_service.setTunnel("lo-1", false));
    QCOMPARE(echoFrom("127.0.0.1"), QByteArray("127.0.0.1"));
}

void DevserviceTest::versionDescribesItsPackages() {
    const QJsonObject version = m_service.call("GET", "/api/version").json();
    QCOMPARE(version.value("ok").toBool(), true);
    QCOMPARE(version.value("version").toString(), QString("1.2.32"));
    for (const char* key : {"windows", "windows_zip"}) {
        const QJsonObject package = version.value(key).toObject();
        const QString url = package.value("url").toString();
        QVERIFY2(url.startsWith(m_service.origin() + "/updates/"), qPrintable(url));
        const QByteArray body = m_service.call("GET", url.mid(m_service.origin().size()).toUtf8()).body;
        QCOMPARE(package.value("size").toInteger(), body.size());
        QCOMPARE(package.value("md5").toString().toLatin1(),
                 QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex());
        QCOMPARE(package.value("sha256").toString().toLatin1(),
                 QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
        if (QLatin1String(key) == QLatin1String("windows_zip")) {
            // The portable package is a real archive with the program at its top level, and a
            // ranged read of it gives the same bytes as the whole.
            QTemporaryDir unpack;
            QFile zip(unpack.filePath("p.zip"));
            QVERIFY(zip.open(QIODevice::WriteOnly) && zip.write(body) == body.size());
            zip.close();
            QProcess list;
            list.start("unzip", {"-Z1", zip.fileName()});
            QVERIFY(list.waitForFinished(30000));
            QCOMPARE(list.exitCode(), 0);
            QCOMPARE(list.readAllStandardOutput().trimmed(), QByteArray("kestrel.exe"));
            const QByteArray target = url.mid(m_service.origin().size()).toUtf8();
            QCOMPARE(m_service.slice(target, 20, 100), body.mid(20, 100));
            QCOMPARE(m_service.slice(target, body.size() - 50, 50), body.right(50));
        }
    }
}

void DevserviceTest::cashierPagePaysTheOrder() {
    const QByteArray token = m_service.login().toUtf8();
    const QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", "application/json"},
                                                       {"X-Client-Capabilities", DevService::capabilities},
                                                       {"Authorization", "Bearer " + token}};
    const QJsonObject order = m_service.call("POST", "/api/subscribe", R"({"plan":"month"})", headers).json();
    QCOMPARE(order.value("ok").toBool(), true);
    const QString trade = order.value("out_trade_no").toString();
    QCOMPARE(order.value("payurl").toString(), m_service.origin() + "/pay/" + trade);
    const QByteArray status = "/api/order_status?out_trade_no=" + trade.toUtf8();
    QCOMPARE(m_service.call("GET", status, {}, headers).json().value("paid").toBool(), false);

    const DevService::Reply cashier = m_service.call("GET", "/pay/" + trade.toUtf8());
    QCOMPARE(cashier.status, 200);
    QVERIFY(cashier.body.contains("<form method=\"post\" action=\"/pay/" + trade.toUtf8() + "\">"));
    // Only the cashier's form pays: looking at the page or asking the control endpoint does not.
    QCOMPARE(m_service.call("POST", "/_dev/pay/" + trade.toUtf8(), "{}").status, 404);
    QCOMPARE(m_service.call("GET", status, {}, headers).json().value("paid").toBool(), false);
    QCOMPARE(m_service.call("POST", "/pay/" + trade.toUtf8()).status, 200);

    const QJsonObject paid = m_service.call("GET", status, {}, headers).json();
    QCOMPARE(paid.value("ok").toBool(), true);
    QCOMPARE(paid.value("paid").toBool(), true);
    QCOMPARE(m_service.call("GET", "/api/me", {}, headers).json().value("plan_name").toString(),
             QString("月卡"));
}

QTEST_GUILESS_MAIN(DevserviceTest)
#include "devservice_test.moc"
