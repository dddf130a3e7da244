// kes-host and kes_bench as a user tries them: help on stdout without doing anything, exit codes
// that say whether the call did what it was asked.
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run run(const QString& program, const QStringList& args, const QTemporaryDir& home) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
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
        }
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
        QTest::newRow("bench usage") << QStringLiteral(KES_BENCH_PATH) << QStringList{"nope"} << 2 << "";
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
};

QTEST_GUILESS_MAIN(ToolCliTest)
#include "tool_cli_test.moc"
