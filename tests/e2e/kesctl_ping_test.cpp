// `kesctl ping` against the devservice: the real ping program on loopback endpoints, the HTTP
// probe over TLS, and the automatic choice, as the tool prints them.
#include "tests/support/dev_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
QJsonObject node(const char* id, const char* endpoint, const QJsonValue& probe, double load,
                 const QString& region = QStringLiteral("test")) {
    QJsonObject n{{QStringLiteral("id"), id},
                  {QStringLiteral("name"), id},
                  {QStringLiteral("endpoint"), endpoint},
                  {QStringLiteral("load"), load},
                  {QStringLiteral("region"), region}};
    if (!probe.isNull())
        n.insert(QStringLiteral("probe"), probe);
    return n;
}
} // namespace

class KesctlPingTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    kes::test::DevService service_;

    // Runs kesctl with its own home and the real time scale: the ping program takes its real
    // time (about two seconds), which a scaled-down limit would cut short.
    QList<QJsonObject> kesctl(const QStringList& args, int* exitCode = nullptr) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KES_TIME_SCALE"), QStringLiteral("1"));
        env.insert(QStringLiteral("KES_PASSWORD"), QString::fromLatin1(kes::test::DevService::demoPassword));
        for (const char* v : {"HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME"})
            env.insert(QString::fromLatin1(v), home_.filePath(QString::fromLatin1(v)));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KES_KESCTL_PATH), args);
        p.closeWriteChannel();
        if (!p.waitForFinished(60000))
            return {};
        if (exitCode)
            *exitCode = p.exitCode();
        QList<QJsonObject> lines;
        for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                lines.append(QJsonDocument::fromJson(line).object());
        return lines;
    }

  private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("ping")).isEmpty())
            QSKIP("no ping program on this machine");
        // hk is crowded, so the choice is the us line whatever the figures turn out to be
        const QJsonArray nodes{
            node("hk-a", "hk-a.localhost", QStringLiteral("/probe/524288?rate=8000000"), 0.9,
                 QStringLiteral("香港")),
            node("us-a", "127.0.0.2", QStringLiteral("/probe/262144?rate=8000000"), 0.3,
                 QStringLiteral("美国")),
            node("jp-a", "127.0.0.3", QStringLiteral("/probe/100?rate=8000"), 0.1),
            node("bad-1", "-c 99 127.0.0.1", QJsonValue::Null, 0.0),
            node("us-b", "127.0.0.2", QStringLiteral("/probe/262144?rate=8000000"), 0.3),
        };
        QVERIFY2(service_.start(QJsonObject{{QStringLiteral("nodes"), nodes}}),
                 qPrintable(service_.lastError()));
        int rc = -1;
        const QList<QJsonObject> login =
            kesctl({QStringLiteral("login"), QString::fromLatin1(kes::test::DevService::demoEmail)}, &rc);
        QCOMPARE(rc, 0);
        QVERIFY(!login.isEmpty() && login.last().value(QStringLiteral("ok")).toBool());
    }

    void printsTheMeasuredTableAndTheChoice() {
        int rc = -1;
        const QList<QJsonObject> lines = kesctl({QStringLiteral("ping")}, &rc);
        QCOMPARE(rc, 0);
        QCOMPARE(lines.size(), 6);
        QHash<QString, QJsonObject> byId;
        for (int i = 0; i < 5; ++i)
            byId.insert(lines[i].value(QStringLiteral("id")).toString(), lines[i]);

        for (const char* id : {"hk-a", "us-a", "jp-a", "us-b"}) {
            const QJsonObject l = byId.value(QString::fromLatin1(id));
            QVERIFY2(l.value(QStringLiteral("ping_ms")).toDouble() >= 1.0, id); // a real echo
        }
        QVERIFY(byId.value(QStringLiteral("bad-1")).value(QStringLiteral("ping_ms")).isNull());
        for (const char* id : {"hk-a", "us-a"}) {
            const QJsonObject l = byId.value(QString::fromLatin1(id));
            QVERIFY2(l.value(QStringLiteral("mbps")).toDouble() > 0, id); // measured over TLS
            QVERIFY2(l.value(QStringLiteral("latency_ms")).toInt() >= 1, id);
        }
        QVERIFY(
            byId.value(QStringLiteral("jp-a")).value(QStringLiteral("mbps")).isNull()); // too small a body
        QCOMPARE(byId.value(QStringLiteral("us-b")).value(QStringLiteral("mbps")),
                 byId.value(QStringLiteral("us-a")).value(QStringLiteral("mbps"))); // one probe, shared
        // the region as `kesctl nodes` gives it, and the group the automatic choice puts the line in
        const QList<QJsonObject> listed = kesctl({QStringLiteral("nodes")});
        QCOMPARE(listed.size(), 1);
        for (const QJsonValue& n : listed[0].value(QStringLiteral("nodes")).toArray()) {
            const QString id = n[QStringLiteral("id")].toString();
            QCOMPARE(byId.value(id).value(QStringLiteral("region")), n[QStringLiteral("region")]);
        }
        QCOMPARE(byId.value(QStringLiteral("hk-a")).value(QStringLiteral("region")).toString(),
                 QStringLiteral("香港"));
        QCOMPARE(byId.value(QStringLiteral("hk-a")).value(QStringLiteral("choice_region")).toString(),
                 QStringLiteral("hk"));
        QCOMPARE(byId.value(QStringLiteral("us-a")).value(QStringLiteral("choice_region")).toString(),
                 QStringLiteral("other"));

        const QJsonObject summary = lines.last();
        QVERIFY(summary.value(QStringLiteral("ok")).toBool());
        QCOMPARE(summary.value(QStringLiteral("auto")).toString(), QStringLiteral("us-a"));
        QVERIFY(summary.value(QStringLiteral("elapsed_ms")).toInteger() < 4600); // pings run side by side

        // the service saw each distinct probe once
        QCOMPARE(service_.requests(QStringLiteral("/probe/262144")).size(), 1);
    }

    void excludeLeavesALineOut() {
        const QList<QJsonObject> lines =
            kesctl({QStringLiteral("ping"), QStringLiteral("--exclude"), QStringLiteral("us-a")});
        QVERIFY(!lines.isEmpty());
        QCOMPARE(lines.last().value(QStringLiteral("auto")).toString(), QStringLiteral("us-b"));
    }
};

QTEST_GUILESS_MAIN(KesctlPingTest)
#include "kesctl_ping_test.moc"
