// kes-host, kes_bench, kes_soak and ./kes as a user tries them: help on stdout without doing anything, exit codes
// that say whether the call did what it was asked, and a reason on the line when it did not.
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

namespace {
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run run(const QString& program, const QStringList& args, const QTemporaryDir& home,
        const QString& timeScale = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!timeScale.isEmpty())
        env.insert(QStringLiteral("KES_TIME_SCALE"), timeScale);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral("state")));
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.closeWriteChannel();
    Run r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// A sing-box configuration with an inbound on a free loopback port and the given outbound.
QByteArray proxyConf(const char* outbound) {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const QByteArray port = QByteArray::number(probe.serverPort());
    return R"({"inbounds":[{"type":"mixed","tag":"mixed-in","listen":"127.0.0.1","listen_port":)" + port +
           R"(}],"outbounds":[{"type":")" + outbound + R"(","tag":"proxy"}],"route":{"final":"proxy"}})";
}
} // namespace

class ToolCliTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_; // an empty stand-in: no components, no service, no proxy

  private slots:
    void help_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("start");
        for (const char* flag : {"--help", "-h", "help"}) {
            QTest::newRow(qPrintable(QStringLiteral("kes-host %1").arg(flag)))
                << QStringLiteral(KES_HOST_PATH) << QStringList{flag} << QByteArray("usage: kes-host ");
            QTest::newRow(qPrintable(QStringLiteral("kes_bench %1").arg(flag)))
                << QStringLiteral(KES_BENCH_PATH) << QStringList{flag} << QByteArray("usage: kes_bench ");
            QTest::newRow(qPrintable(QStringLiteral("./kes %1").arg(flag)))
                << QStringLiteral(KES_SCRIPT_PATH) << QStringList{flag} << QByteArray("One entry point ");
        }
        for (const char* flag : {"--help", "-h"})
            QTest::newRow(qPrintable(QStringLiteral("kes_soak %1").arg(flag)))
                << QStringLiteral(KES_SOAK_PATH) << QStringList{flag} << QByteArray("usage: kes_soak ");
    }
    void help() {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(QByteArray, start);
        const Run r = run(program, args, home_);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.startsWith(start), r.out.constData());
        QVERIFY(r.err.isEmpty());
        QVERIFY(!QDir(home_.filePath(QStringLiteral("state"))).exists()); // nothing was called
    }

    void exitCodes_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("answer");
        const QString host = QStringLiteral(KES_HOST_PATH);
        QTest::newRow("a text answer") << host << QStringList{"status"} << 0 << "success";
        QTest::newRow("true") << host << QStringList{"kernelDir"} << 0 << "success";
        QTest::newRow("false") << host << QStringList{"kernelReady"} << 1 << "success";
        QTest::newRow("not implemented") << host << QStringList{"fly"} << 1 << "not_implemented";
        QTest::newRow("usage") << host << QStringList{"connect"} << 2 << "";
        QTest::newRow("unknown option") << host << QStringList{"--verbose"} << 2 << "";
        QTest::newRow("option after the method") << host << QStringList{"status", "-v"} << 2 << "";
        QTest::newRow("unreadable configuration") << host << QStringList{"connectProxy", "/nonexistent.json"} << 2
                                                  << "";
        QTest::newRow("bench usage") << QStringLiteral(KES_BENCH_PATH) << QStringList{"nope"} << 2 << "";
        QTest::newRow("./kes usage") << QStringLiteral(KES_SCRIPT_PATH) << QStringList{"nope"} << 2 << "";
        QTest::newRow("soak usage") << QStringLiteral(KES_SOAK_PATH) << QStringList{"3"} << 2 << "";
    }
    void exitCodes() {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, answer);
        const Run r = run(program, args, home_);
        QCOMPARE(r.exitCode, exitCode);
        if (!answer.isEmpty())
            QCOMPARE(QJsonDocument::fromJson(r.out).object().value("answer").toString(), answer);
        else
            QVERIFY(r.out.isEmpty());
    }

    // The fake sing-box on the stand-in, started through the real host core: one that refuses
    // its configuration ends at once, and the call says so instead of answering true.
    void aProxyThatEndsAtOnceDidNotStart_data() {
        QTest::addColumn<QByteArray>("conf");
        QTest::addColumn<bool>("started");
        QTest::newRow("not json") << QByteArray("{\"inbounds\": [") << false;
        QTest::newRow("no inbound") << QByteArray(R"({"outbounds":[{"type":"direct"}]})") << false;
        QTest::newRow("unknown outbound") << proxyConf("teleport") << false;
        QTest::newRow("usable") << proxyConf("direct") << true;
    }
    void aProxyThatEndsAtOnceDidNotStart() {
        QFETCH(QByteArray, conf);
        QFETCH(bool, started);
        QTemporaryDir home;
        const QString components = home.filePath(QStringLiteral("data/Kestrel"));
        QVERIFY(QDir().mkpath(components));
        // A hard link (or a copy): the host takes no component through a symbolic link.
        std::error_code linkError;
        const std::string built = KES_COMPONENTS_DIR "/sing-box.exe";
        const std::string placed = (components + QStringLiteral("/sing-box.exe")).toStdString();
        std::filesystem::create_hard_link(built, placed, linkError);
        QVERIFY(!linkError || std::filesystem::copy_file(built, placed));
        const QString confFile = home.filePath(QStringLiteral("proxy.json"));
        QFile f(confFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(conf);
        f.close();

        // Half the real watch, so a slow start on a busy machine still counts as one.
        const Run r = run(QStringLiteral(KES_HOST_PATH), {QStringLiteral("connectProxy"), confFile}, home,
                          QStringLiteral("0.5"));
        const QJsonObject answer = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(answer.value("answer").toString(), QStringLiteral("success"));
        QCOMPARE(answer.value("value").toBool(), started);
        QCOMPARE(r.exitCode, started ? 0 : 1);
        QCOMPARE(answer.value("reason").toString().contains(QLatin1String("sing-box refused")), !started);
        QCOMPARE(QFile::exists(components + QStringLiteral("/singbox-proxy.pid")), started);

        const Run status = run(QStringLiteral(KES_HOST_PATH), {QStringLiteral("status")}, home);
        QCOMPARE(QJsonDocument::fromJson(status.out).object().value("value").toString(),
                 started ? QStringLiteral("connected") : QStringLiteral("disconnected"));
        QCOMPARE(run(QStringLiteral(KES_HOST_PATH), {QStringLiteral("disconnect")}, home).exitCode, 0);
    }

};

QTEST_GUILESS_MAIN(ToolCliTest)
#include "tool_cli_test.moc"
