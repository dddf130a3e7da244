// The large downloads' engine trusts the system's certificates through the system's folder of
// certificates by subject hash, read as a chain asks for them: a service whose CA is in that
// folder is trusted, one whose CA is not is refused. A process of its own, as the engine reads
// the system's trust once per process.
#include "app/services/net/file_transfer.h"
#include "app/services/net/network.h"
#include "app/timing.h"
#include "common/time_scale.h"
#include "tests/support/dev_service.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using kes::net::FileTransfer;

namespace {

const int kLimitMs = 2 * kes::time::scaledMs(kes::timing::kComponentResponse);

// The transfer's status and error once its head (or its end) is there.
std::pair<int, QNetworkReply::NetworkError> head(const QUrl& url) {
    FileTransfer transfer(kes::net::request(url));
    (void)QTest::qWaitFor([&] { return transfer.status() != 0 || transfer.ended(); }, kLimitMs);
    return {transfer.status(), transfer.error()};
}

bool openssl(const QStringList& args, const QString& dir, QByteArray* out = nullptr) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return false;
    if (out)
        *out = p.readAllStandardOutput().trimmed();
    return true;
}

// A devservice with a CA of its own in `caDir`, named `name`: every dev CA the service makes for
// itself has the same name, and a trust store that holds one of them (the build's dev CA) looks
// no further for another of that name.
bool startWithCa(kes::test::DevService& service, const QTemporaryDir& caDir, const QString& name) {
    const QString d = caDir.path();
    QFile ext(caDir.filePath(QStringLiteral("server.ext")));
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    ext.write("basicConstraints=critical,CA:FALSE\nextendedKeyUsage=serverAuth\n"
              "subjectAltName=IP:127.0.0.1,DNS:localhost\nauthorityKeyIdentifier=keyid\n");
    ext.close();
    const QStringList ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    if (!openssl(QStringList{"req", "-x509"} + ec +
                     QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "30", "-subj", "/CN=" + name,
                                 "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                                 "keyUsage=critical,keyCertSign"},
                 d) ||
        !openssl(QStringList{"req"} + ec +
                     QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost"},
                 d) ||
        !openssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-set_serial",
                  "7", "-days", "30", "-extfile", "server.ext", "-out", "server.pem"},
                 d))
        return false;
    kes::test::DevService::Options options;
    options.extraArguments = {QStringLiteral("--ca-dir"), d};
    options.setEnvironment = false;
    return service.start({}, options);
}

} // namespace

class SystemTrustTest : public QObject {
    Q_OBJECT
  private slots:
    void theHashedFolderIsTheSystemsTrust() {
        kes::test::DevService listed, unlisted;
        QTemporaryDir listedCa, unlistedCa, folder;
        QVERIFY2(startWithCa(listed, listedCa, QStringLiteral("Listed Test CA")),
                 qPrintable(listed.lastError()));
        QVERIFY2(startWithCa(unlisted, unlistedCa, QStringLiteral("Unlisted Test CA")),
                 qPrintable(unlisted.lastError()));
        QCOMPARE(listed.caPath(), listedCa.filePath(QStringLiteral("ca.pem"))); // the service took ours

        // the listed service's CA under its subject hash, as the system's folder keeps them
        QByteArray hashOut;
        QVERIFY(openssl({"x509", "-hash", "-noout", "-in", listed.caPath()}, folder.path(), &hashOut));
        const QString hash = QString::fromLatin1(hashOut);
        QCOMPARE(hash.size(), 8);
        QVERIFY(QFile::copy(listed.caPath(), folder.filePath(hash + QStringLiteral(".0"))));
        qputenv("SSL_CERT_DIR", QFile::encodeName(folder.path()));
        qunsetenv("SSL_CERT_FILE");
        qunsetenv("KES_FILE_TRANSFER"); // the default engine

        QCOMPARE(head(QUrl(listed.url(QStringLiteral("/_pub/ip")))).first, 200);
        const auto refused = head(QUrl(unlisted.url(QStringLiteral("/_pub/ip"))));
        QCOMPARE(refused.first, 0);
        QCOMPARE(refused.second, QNetworkReply::SslHandshakeFailedError);
    }
};

QTEST_GUILESS_MAIN(SystemTrustTest)
#include "system_trust_test.moc"
