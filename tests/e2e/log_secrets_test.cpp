// The logs never leak: a user registers, signs in (once with a wrong password), buys a plan at
// the cashier, connects (the first connect downloads the tunnel component), watches, and
// disconnects, each step a kesctl process against the devservice with the real host core; then
// every log file, and every member of the diagnostics zip, is searched for each secret of the
// road: the passwords, the registration code, the tokens, the Authorization header, the
// tunnel's private (and preshared) key, the full e-mail address, the order's query string.
#include "app/services/store.h"
#include "tests/support/dev_service.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using kes::test::DevService;

namespace {
const QString kEmail = QStringLiteral("leak.check.person@kestrel.test");
const QString kPassword = QStringLiteral("Pw-Leak-7781!x");
const QString kWrongPassword = QStringLiteral("Wrong-Pw-5503?q");
const QString kCode = QStringLiteral("739158");

struct Run {
    int exitCode = -1;
    QList<QJsonObject> lines;
    QJsonObject last() const { return lines.value(lines.size() - 1); }
};

QList<QJsonObject> linesOf(const QByteArray& out) {
    QList<QJsonObject> lines;
    for (const QByteArray& line : out.split('\n'))
        if (!line.isEmpty())
            lines << QJsonDocument::fromJson(line).object();
    return lines;
}
} // namespace

class LogSecretsTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    DevService svc_;
    QProcessEnvironment env_;
    QStringList secrets_; // found on the way

    void prepare(QProcess& p, const QString& password) {
        QProcessEnvironment env = env_;
        env.insert(QStringLiteral("KES_PASSWORD"), password);
        p.setProcessEnvironment(env);
    }
    Run kesctl(const QStringList& args, const QString& password = kPassword) {
        QProcess p;
        prepare(p, password);
        p.start(QStringLiteral(KES_KESCTL_PATH), args);
        p.closeWriteChannel();
        Run r;
        if (!p.waitForFinished(90000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.exitCode = p.exitCode();
        r.lines = linesOf(p.readAllStandardOutput());
        return r;
    }
    // The token the library holds now, read as the library reads it.
    void noteToken() {
        const std::optional<QString> token = kes::Store::token();
        QVERIFY(token && !token->isEmpty());
        secrets_ << *token;
    }
    QStringList filesNamed(const QString& pattern) const {
        QStringList found;
        QDirIterator it(home_.path(), {pattern}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }
    static QByteArray readAll(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

  private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
            QSKIP("unzip is not installed");
        for (const char* d : {"config", "data", "state"})
            QDir().mkpath(home_.filePath(QString::fromLatin1(d)));
        QVERIFY2(svc_.start({{"verify_code", kCode}}), qPrintable(svc_.lastError()));
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("XDG_CONFIG_HOME", home_.filePath("config"));
        env_.insert("XDG_DATA_HOME", home_.filePath("data"));
        env_.insert("XDG_STATE_HOME", home_.filePath("state"));
        // the exit probes' fresh TLS handshakes fit 10% of their limits on a loaded machine
        env_.insert("KES_TIME_SCALE", "0.1");
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        env_.insert("KES_LOCAL_PROXY_PORT", QString::number(s.serverPort()));
        // This process reads the tokens where the kesctl processes keep them.
        qputenv("XDG_CONFIG_HOME", home_.filePath("config").toUtf8());
        secrets_ << kEmail << kPassword << kWrongPassword << kCode << QStringLiteral("Bearer")
                 << QStringLiteral("Authorization");
    }

    void theWholeRoadLeavesNoSecretInTheLogs() {
        QCOMPARE(kesctl({"register", "send-code", kEmail}).exitCode, 0);
        const Run registered = kesctl({"register", kEmail, kCode});
        QCOMPARE(registered.exitCode, 0);
        noteToken();
        QCOMPARE(kesctl({"logout"}).exitCode, 0);
        QCOMPARE(kesctl({"login", kEmail}, kWrongPassword).exitCode, 1);
        QCOMPARE(kesctl({"login", kEmail}).exitCode, 0);
        noteToken();

        // The purchase: its order is paid on the cashier page while kesctl polls it.
        QProcess buy;
        prepare(buy, kPassword);
        buy.start(QStringLiteral(KES_KESCTL_PATH), {"buy", "week"});
        buy.closeWriteChannel();
        QByteArray seen;
        QTRY_VERIFY_WITH_TIMEOUT((seen += buy.readAllStandardOutput(), !linesOf(seen).isEmpty()), 30000);
        const QString trade = linesOf(seen).first().value("out_trade_no").toString();
        QVERIFY(!trade.isEmpty());
        secrets_ << QStringLiteral("out_trade_no=") + trade;
        QVERIFY(svc_.pay(trade));
        QVERIFY(buy.waitForFinished(60000));
        QCOMPARE(buy.exitCode(), 0);

        const Run connect = kesctl({"connect", "auto"});
        QVERIFY2(connect.exitCode == 0, qPrintable(QJsonDocument(connect.last()).toJson()));
        QCOMPARE(kesctl({"watch", "2"}).exitCode, 0);
        QCOMPARE(kesctl({"disconnect"}).exitCode, 0);

        // The tunnel's keys, as the host handed them to the tunnel service.
        const QStringList confs = filesNamed(QStringLiteral("kestrel.conf"));
        QVERIFY(!confs.isEmpty());
        static const QRegularExpression key(QStringLiteral(R"(^\s*(?:Private|Preshared)Key\s*=\s*(\S+))"),
                                            QRegularExpression::MultilineOption);
        int keys = 0;
        for (auto it = key.globalMatch(QString::fromUtf8(readAll(confs.first()))); it.hasNext(); ++keys)
            secrets_ << it.next().captured(1);
        QVERIFY(keys >= 1);

        const QString zip = home_.filePath("diagnostics.zip");
        const Run diag = kesctl({"diag", zip});
        QCOMPARE(diag.exitCode, 0);
        QCOMPARE(diag.last().value("file").toString(), zip);

        // Both logs are there, and say what helps.
        const QStringList logs = filesNamed(QStringLiteral("*.log"));
        QByteArray appLog, hostLog;
        for (const QString& f : logs)
            (f.contains(QLatin1String("kestrel-host")) ? hostLog : appLog) += readAll(f);
        QVERIFY2(appLog.contains(" api POST /api/register 200 "), appLog.constData());
        QVERIFY(appLog.contains(" api POST /api/login 200 refused "));
        QVERIFY(appLog.contains(" api GET /api/order_status 200 "));
        QVERIFY(appLog.contains(" connect connected {"));
        QVERIFY(appLog.contains(" component downloading wireguard.exe"));
        QVERIFY(appLog.contains("le****@kestrel.test") || !appLog.contains("@kestrel.test"));
        QVERIFY2(hostLog.contains(" host connect -> true in "), hostLog.constData());
        QVERIFY(hostLog.contains(" host disconnect -> true in "));
        // The status polled while connected is a line per process that saw it (connect, watch,
        // disconnect), not one per tick.
        QVERIFY(hostLog.count(" host status -> connected in ") <= 3);

        QProcess list;
        list.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zip});
        QVERIFY(list.waitForFinished(10000));
        const QStringList members =
            QString::fromUtf8(list.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(members.contains(QStringLiteral("library/kestrel-app.log")));
        QVERIFY(members.contains(QStringLiteral("host/kestrel-host.log")));
        QVERIFY(members.contains(QStringLiteral("diagnostics.json")));

        QList<QPair<QString, QByteArray>> searched;
        for (const QString& f : logs)
            searched.append({f, readAll(f)});
        for (const QString& m : members) {
            QProcess p;
            p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, m});
            QVERIFY(p.waitForFinished(10000));
            searched.append({QStringLiteral("zip:") + m, p.readAllStandardOutput()});
        }
        for (const auto& [where, bytes] : searched)
            for (const QString& secret : secrets_)
                QVERIFY2(!bytes.contains(secret.toUtf8()),
                         qPrintable(QStringLiteral("%1 holds %2").arg(where, secret)));
    }
};

QTEST_GUILESS_MAIN(LogSecretsTest)
#include "log_secrets_test.moc"
