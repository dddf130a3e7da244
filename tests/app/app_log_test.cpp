// The library's log: what redaction takes out of a line, the file's rotation, the categories
// that reach the file (and the messages of others that do not), a folder that cannot be
// written; and the diagnostics zip: it opens with a zip reader and holds both logs, the
// versions, the line, the measurements and the latest toasts, with no secret in any file.
#include "app/services/log/app_log.h"
#include "app/services/log/diagnostic_notes.h"
#include "app/services/log/diagnostics.h"
#include "app/services/log/log_categories.h"
#include "app/services/log/log_file.h"
#include "app/services/log/log_redact.h"
#include "app/services/log/zip_writer.h"
#include "channel/vpn_contract.h"
#include "common/crc32.h"
#include "tests/support/scripted_host.h"
#include "tests/support/wait_task.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using kes::test::ScriptedHost;
using kes::test::ScriptedReply;

namespace {
QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// What unzip makes of an archive: its listing, and one member's bytes.
struct Unzip {
    static QStringList names(const QString& zip) {
        QProcess p;
        p.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zip});
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    static bool testsClean(const QString& zip) {
        QProcess p;
        p.start(QStringLiteral("unzip"), {QStringLiteral("-tq"), zip});
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    static QByteArray member(const QString& zip, const QString& name) {
        QProcess p;
        p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, name});
        p.waitForFinished(10000);
        return p.readAllStandardOutput();
    }
};

const char* const kToken = "tok-9f3a1c7e5b2d4806";
const char* const kPrivateKey = "yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk=";
} // namespace

class AppLogTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

  private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QStandardPaths::setTestModeEnabled(true);
        if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
            QSKIP("unzip is not installed");
    }
    void cleanup() {
        kes::logs::stop();
        kes::logs::forget(QString::fromLatin1(kToken));
        kes::diag::forgetNotes();
    }

    void redaction_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("written");
        QTest::newRow("a held secret anywhere")
            << QStringLiteral("reply carried tok-9f3a1c7e5b2d4806 twice: tok-9f3a1c7e5b2d4806")
            << QStringLiteral("reply carried *** twice: ***");
        QTest::newRow("bearer") << QStringLiteral("sent Bearer abc.def-123 to /api/me")
                                << QStringLiteral("sent Bearer *** to /api/me");
        QTest::newRow("authorization header") << QStringLiteral("header Authorization: Basic dXNlcjpwdw==")
                                              << QStringLiteral("header Authorization: ***");
        QTest::newRow("configuration keys")
            << QStringLiteral(
                   "[Interface] PrivateKey = yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk= PresharedKey=abc")
            << QStringLiteral("[Interface] PrivateKey = *** PresharedKey=***");
        QTest::newRow("a bare key") << QStringLiteral("key yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk= left")
                                    << QStringLiteral("key *** left");
        QTest::newRow("secret fields of a JSON body")
            << QStringLiteral("{\"email\":\"x\",\"password\":\"p\\\"w\",\"code\":\"123456\",\"token\":\"t\"}")
            << QStringLiteral("{\"email\":\"x\",\"password\":\"***\",\"code\":\"***\",\"token\":\"***\"}");
        QTest::newRow("a URL's query and fragment")
            << QStringLiteral("open https://pay.example.com/cashier/ord-1?sign=abc&amount=9#top now")
            << QStringLiteral("open https://pay.example.com/cashier/ord-1?*** now");
        QTest::newRow("e-mail addresses masked as the account card masks them")
            << QStringLiteral("signed in as alice.wong@example.com and bob@kestrel.test, ab@x.io")
            << QStringLiteral("signed in as al****@example.com and bo**@kestrel.test, **@x.io");
        QTest::newRow("what helps stays")
            << QStringLiteral("GET /api/nodes 200 45 ms") << QStringLiteral("GET /api/nodes 200 45 ms");
    }
    void redaction() {
        QFETCH(QString, line);
        QFETCH(QString, written);
        QCOMPARE(kes::logs::redact(line, {QString::fromLatin1(kToken)}), written);
    }

    void rotation() {
        QTemporaryDir d;
        kes::logs::LogFile log(d.path(), QStringLiteral("kestrel-app"), 256);
        for (int i = 0; i < 100; ++i)
            log.write(QStringLiteral("2026-12-31T19:42:07.123Z api line %1\n").arg(i).toUtf8());
        const QStringList files = log.files();
        QCOMPARE(files.size(), 3);
        QCOMPARE(QFileInfo(files[0]).fileName(), QStringLiteral("kestrel-app.log"));
        QCOMPARE(QFileInfo(files[2]).fileName(), QStringLiteral("kestrel-app.2.log"));
        QVERIFY(!QFile::exists(d.filePath(QStringLiteral("kestrel-app.3.log"))));
        for (const QString& f : files)
            QVERIFY2(QFileInfo(f).size() <= 256, qPrintable(f));
        QVERIFY(readAll(files[0]).endsWith(QStringLiteral("api line 99\n")));
        QVERIFY(!log.closed());
    }

    // The kes.* categories reach the file, with time and category, redacted; others do not.
    void categoriesReachTheFile() {
        QTemporaryDir d;
        kes::logs::start(d.path());
        kes::logs::hide(QString::fromLatin1(kToken));
        qCInfo(kes::logs::api).noquote() << "POST /api/login 200 12 ms";
        qCWarning(kes::logs::connect).noquote() << "token" << kToken << "for fresh.user@kestrel.test";
        QLoggingCategory other("qt.somewhere");
        qCWarning(other) << "not ours";
        const QStringList files = kes::logs::files();
        QCOMPARE(files.size(), 1);
        const QStringList lines = readAll(files[0]).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY(QDateTime::fromString(lines[0].section(QLatin1Char(' '), 0, 0), Qt::ISODateWithMs).isValid());
        QCOMPARE(lines[0].section(QLatin1Char(' '), 1), QStringLiteral("api POST /api/login 200 12 ms"));
        QCOMPARE(lines[1].section(QLatin1Char(' '), 1),
                 QStringLiteral("connect warning: token *** for fr****@kestrel.test"));
        QVERIFY(kes::logs::absence().isEmpty());
    }

    // No folder to write in: every line costs nothing, and the diagnostics say why, once.
    void aFolderThatCannotBeWritten() {
        QTemporaryDir d;
        QFile plain(d.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        kes::logs::start(d.filePath(QStringLiteral("plain/logs")));
        for (int i = 0; i < 5; ++i)
            qCInfo(kes::logs::api) << "GET /api/me 200 1 ms";
        QVERIFY(kes::logs::files().isEmpty());
        QVERIFY(kes::logs::absence().contains(QStringLiteral("cannot be made")));

        ScriptedHost host(this);
        host.on(std::string(kes::vpn::methodName(kes::vpn::Method::LogFiles)),
                ScriptedReply::value(kes::mapOf(
                    {{std::string(kes::vpn::key::kFiles), kes::Value(kes::Value::List{})},
                     {std::string(kes::vpn::key::kAbsence), kes::Value("the host's log was not started")}})));
        host.bindLibrary();
        const QString zip = dir_.filePath(QStringLiteral("no-log.zip"));
        QCOMPARE(kes::test::waitTask(kes::diag::writeDiagnostics(zip)), std::nullopt);
        QVERIFY(Unzip::testsClean(zip));
        QCOMPARE(Unzip::names(zip), QStringList{QStringLiteral("diagnostics.json")});
        const QByteArray json = Unzip::member(zip, QStringLiteral("diagnostics.json"));
        const QJsonObject logs = QJsonDocument::fromJson(json).object().value("logs").toObject();
        QVERIFY(logs.value("library").toObject().value("absence").toString().contains("cannot be made"));
        QCOMPARE(logs.value("host").toObject().value("absence").toString(),
                 QStringLiteral("the host's log was not started"));
        QCOMPARE(json.count("cannot be made"), 1);
    }

    void zipChecksums() {
        QCOMPARE(kes::diag::crc32("123456789"), 0xCBF43926u);
        QCOMPARE(kes::diag::crc32({}), 0u);
        QCOMPARE(kes::crc32Update(kes::crc32Update(0, "1234", 4), "56789", 5), 0xCBF43926u); // in pieces
    }

    // Stored and deflated members, an empty one and a CJK name: unzip lists and checks them all
    // and gives back each member's bytes.
    void zipOpensInAReader() {
        kes::diag::ZipWriter writer;
        QByteArray big;
        for (int i = 0; i < 2000; ++i)
            big += "2026-12-31T19:42:07.123Z api GET /api/nodes 200 45 ms\n";
        const QList<QPair<QString, QByteArray>> members{
            {QStringLiteral("library/kestrel-app.log"), big},
            {QStringLiteral("empty.txt"), {}},
            {QStringLiteral("short.txt"), "x"},
            {QStringLiteral("说明.txt"), QStringLiteral("诊断").toUtf8()}};
        for (const auto& [name, bytes] : members)
            writer.add(name, bytes);
        const QByteArray archive = writer.finish();
        QVERIFY(archive.size() < big.size() / 4); // the log was deflated
        const QString zip = dir_.filePath(QStringLiteral("members.zip"));
        QFile f(zip);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(archive);
        f.close();
        QVERIFY(Unzip::testsClean(zip));
        QStringList names;
        for (const auto& [name, bytes] : members) {
            names << name;
            QCOMPARE(Unzip::member(zip, name), bytes);
        }
        QCOMPARE(Unzip::names(zip), names);
    }

    // The whole zip: both logs (the host's read from where it says they are), the versions, the
    // line, the measurements, the ten latest toasts; no secret in any of it.
    void diagnosticsZip() {
        QTemporaryDir d;
        kes::logs::start(d.filePath(QStringLiteral("library")));
        kes::logs::hide(QString::fromLatin1(kToken));
        qCInfo(kes::logs::api).noquote() << "POST /api/connect 200 30 ms";
        qCInfo(kes::logs::connect).noquote() << "conf with PrivateKey =" << kPrivateKey << "and" << kToken;
        QDir().mkpath(d.filePath(QStringLiteral("host")));
        const QString hostLog = d.filePath(QStringLiteral("host/kestrel-host.log"));
        QFile h(hostLog);
        QVERIFY(h.open(QIODevice::WriteOnly));
        h.write(QByteArray("2026-12-31T19:42:07.123Z host connect -> true in 800 ms\n"
                           "2026-12-31T19:42:08.000Z host stray Bearer ") +
                kToken + "\n");
        h.close();
        for (int i = 1; i <= 12; ++i)
            kes::diag::noteToast(QStringLiteral("提示 %1").arg(i));
        kes::diag::noteLine(QStringLiteral("香港 01 (hk-1)"));
        kes::diag::noteMeasurements({{QStringLiteral("香港 01 (hk-1)"), 23.5, 40.0},
                                     {QStringLiteral("东京 02 (jp-2)"), std::nullopt, std::nullopt}});

        ScriptedHost host(this);
        host.on(std::string(kes::vpn::methodName(kes::vpn::Method::LogFiles)),
                ScriptedReply::value(
                    kes::mapOf({{std::string(kes::vpn::key::kFiles),
                                 kes::Value(kes::Value::List{kes::Value(hostLog.toStdString())})},
                                {std::string(kes::vpn::key::kAbsence), kes::Value("")}})));
        host.bindLibrary();
        const QString zip = dir_.filePath(QStringLiteral("diagnostics.zip"));
        QCOMPARE(kes::test::waitTask(kes::diag::writeDiagnostics(zip)), std::nullopt);
        QVERIFY(Unzip::testsClean(zip));
        const QStringList names = Unzip::names(zip);
        QCOMPARE(names,
                 (QStringList{QStringLiteral("library/kestrel-app.log"),
                              QStringLiteral("host/kestrel-host.log"), QStringLiteral("diagnostics.json")}));
        for (const QString& name : names) {
            const QByteArray bytes = Unzip::member(zip, name);
            QVERIFY2(!bytes.contains(kToken), qPrintable(name));
            QVERIFY2(!bytes.contains(kPrivateKey), qPrintable(name));
        }
        QVERIFY(Unzip::member(zip, "library/kestrel-app.log").contains("api POST /api/connect 200 30 ms"));
        QVERIFY(Unzip::member(zip, "host/kestrel-host.log").contains("host connect -> true in 800 ms"));

        const QJsonObject report = QJsonDocument::fromJson(Unzip::member(zip, "diagnostics.json")).object();
        const QJsonObject versions = report.value("versions").toObject();
        QCOMPARE(versions.value("library").toString(), QStringLiteral("1.2.31"));
        for (const char* key : {"program", "qt", "os", "kernel", "cpu"})
            QVERIFY2(!versions.value(key).toString().isEmpty(), key);
        QCOMPARE(report.value("line").toString(), QStringLiteral("香港 01 (hk-1)"));
        const QJsonArray measured = report.value("measurements").toArray();
        QCOMPARE(measured.size(), 2);
        QCOMPARE(measured[0].toObject().value("echo_ms").toDouble(), 23.5);
        QVERIFY(measured[1].toObject().value("echo_ms").isNull());
        const QJsonArray toasts = report.value("toasts").toArray();
        QCOMPARE(toasts.size(), 10);
        QCOMPARE(toasts.first().toObject().value("text").toString(), QStringLiteral("提示 3"));
        QCOMPARE(toasts.last().toObject().value("text").toString(), QStringLiteral("提示 12"));
        QVERIFY(QDateTime::fromString(toasts.last().toObject().value("at").toString(), Qt::ISODateWithMs)
                    .isValid());
        QVERIFY(!report.value("logs").toObject().value("host").toObject().contains("absence"));
    }

    void aFileThatCannotBeWrittenSaysWhy() {
        ScriptedHost host(this);
        host.bindLibrary();
        const auto problem =
            kes::test::waitTask(kes::diag::writeDiagnostics(dir_.filePath("missing/folder/d.zip")));
        QVERIFY(problem && problem->contains(QStringLiteral("cannot be written")));
    }
};

QTEST_GUILESS_MAIN(AppLogTest)
#include "app_log_test.moc"
