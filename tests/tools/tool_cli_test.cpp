// kes-host, kes_bench, kes_soak and ./kes as a user tries them: help on stdout without doing anything, exit
// codes that say whether the call did what it was asked, and a reason on the line when it did not.
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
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
        const QString& timeScale = {}, const QHash<QString, QString>& extraEnv = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = extraEnv.begin(); it != extraEnv.end(); ++it) {
        if (it.value().isNull())
            env.remove(it.key());
        else
            env.insert(it.key(), it.value());
    }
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
        // a command's help does not run it (tests/tools/kes_script_test.py shows that nothing ran)
        for (const QStringList& args : {QStringList{"run", "--help"}, QStringList{"test", "--help"},
                                        QStringList{"windows", "-h"}, QStringList{"run", "--headless", "-h"}})
            QTest::newRow(qPrintable(QStringLiteral("./kes %1").arg(args.join(' '))))
                << QStringLiteral(KES_SCRIPT_PATH) << args << QByteArray("One entry point ");
        QTest::newRow("devservice --help")
            << QStringLiteral(KES_DEVSERVICE_PATH) << QStringList{"--help"} << QByteArray("Usage: ");
    }
    void help() {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(QByteArray, start);
        const Run r = run(program, args, home_);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.startsWith(start), r.out.constData());
        if (program == QLatin1String(KES_DEVSERVICE_PATH))
            QVERIFY2(r.out.contains("(default: 8443)"), r.out.constData());
        QVERIFY(r.err.isEmpty());
        QVERIFY(!QDir(home_.filePath(QStringLiteral("state"))).exists()); // nothing was called
    }

    void exitCodes_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("said"); // the first line on stderr (null: not judged)
        const QString host = QStringLiteral(KES_HOST_PATH);
        QTest::newRow("a text answer") << host << QStringList{"status"} << 0 << "success"
                                       << "";
        QTest::newRow("true") << host << QStringList{"kernelDir"} << 0 << "success"
                              << "";
        QTest::newRow("false") << host << QStringList{"kernelReady"} << 1 << "success"
                               << "kes-host kernelReady: answered false: wireguard.exe is not ready in the "
                                  "component folder";
        QTest::newRow("not implemented") << host << QStringList{"fly"} << 1 << "not_implemented"
                                         << "kes-host fly: the host has no method fly";
        QTest::newRow("usage") << host << QStringList{"connect"} << 2 << ""
                               << "kes-host: connect needs a configuration file";
        QTest::newRow("unknown option") << host << QStringList{"--verbose"} << 2 << ""
                                        << "kes-host: unknown option --verbose";
        QTest::newRow("option after the method") << host << QStringList{"status", "-v"} << 2 << ""
                                                 << "kes-host: unexpected -v";
        QTest::newRow("a word too many") << host << QStringList{"connect", "a.conf", "b.conf"} << 2 << ""
                                         << "kes-host: unexpected b.conf";
        QTest::newRow("port not a number") << host << QStringList{"setProxy", "abc"} << 2 << ""
                                           << "kes-host: the port must be a number from 1 to 65535, not abc";
        QTest::newRow("unreadable configuration")
            << host << QStringList{"connectProxy", "/nonexistent.json"} << 2 << ""
            << "kes-host: cannot read /nonexistent.json";
        QTest::newRow("bench usage") << QStringLiteral(KES_BENCH_PATH) << QStringList{"nope"} << 2 << ""
                                     << QString();
        QTest::newRow("./kes usage") << QStringLiteral(KES_SCRIPT_PATH) << QStringList{"nope"} << 2 << ""
                                     << "kes: unknown command: nope";
        QTest::newRow("./kes extra word")
            << QStringLiteral(KES_SCRIPT_PATH) << QStringList{"test", "now"} << 2 << ""
            << "kes: test takes no arguments (got: now)";
        QTest::newRow("soak usage") << QStringLiteral(KES_SOAK_PATH) << QStringList{"3"} << 2 << ""
                                    << QString();
    }
    void exitCodes() {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, answer);
        QFETCH(QString, said);
        const Run r = run(program, args, home_);
        QCOMPARE(r.exitCode, exitCode);
        const QJsonObject line = QJsonDocument::fromJson(r.out).object();
        if (!answer.isEmpty())
            QCOMPARE(line.value("answer").toString(), answer);
        else
            QVERIFY(r.out.isEmpty());
        if (said.isNull())
            return;
        QCOMPARE(QString::fromUtf8(r.err.split('\n').value(0)), said);
        // the line for scripts carries the same cause
        if (line.value("answer") == QJsonValue("success") && exitCode != 0)
            QVERIFY(said.endsWith(line.value("reason").toString()));
    }

    // The local service's fixed port taken: it says so and ends, printing no origin.
    void devservicePortInUse() {
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
        const QString port = QString::number(taken.serverPort());
        QTemporaryDir ca;
        const Run r =
            run(QStringLiteral(KES_DEVSERVICE_PATH), {"--port", port, "--ca-dir", ca.path()}, home_);
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.contains("devservice: port " + port.toUtf8() + " on 127.0.0.1 is in use"),
                 r.err.constData());
    }

    // What ./kes run starts ends with the program's own failure: no display to open the window on.
    void runEndsWithTheProgramsFailure() {
        QTemporaryDir tmp;
        const Run r = run(QStringLiteral(KES_RUN_DEV_PATH), {QStringLiteral(KES_BUILD_DIR)}, home_, {},
                          {{"DISPLAY", ":4242"},
                           {"WAYLAND_DISPLAY", QString()},
                           {"QT_QPA_PLATFORM", QString()},
                           {"TMPDIR", tmp.path()}});
        QVERIFY2(r.exitCode != 0, r.err.constData());
        QVERIFY2(r.err.contains("kes run: kestrel ended with " + QByteArray::number(r.exitCode)),
                 r.err.constData());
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
