#include "app/services/updates/dry_run_install_system.h"
#include "app/services/updates/update_error.h"
#include "app/services/updates/update_install.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

using namespace kes::update;
using kes::platform::SignatureCheck;

namespace {

// Records what the installation asks of the machine; the expansion writes what the case says.
class FakeSystem final : public InstallSystem {
  public:
    QString app;
    QString temp;
    SignatureCheck verdict = SignatureCheck::Trusted;
    QStringList archiveFiles = {QStringLiteral("kestrel.exe"), QStringLiteral("data/app.dll")};
    int expandCode = 0;
    bool expanderMissing = false;
    bool starterBroken = false;

    QList<Launch> started;
    QStringList checked;
    QList<int> exits;
    QString expandedInto;

    QString applicationDir() override { return app; }
    QString tempDir() override { return temp; }
    QString separator() override { return QStringLiteral("/"); }
    void startDetached(const Launch& l) override {
        if (starterBroken)
            throw std::runtime_error("powershell: No such file or directory");
        started.append(l);
    }
    QCoro::Task<int> expandArchive(QString, QString dir) override {
        if (expanderMissing)
            throw std::runtime_error("powershell: No such file or directory");
        expandedInto = dir;
        for (const QString& name : archiveFiles) {
            const QString path = QDir(dir).filePath(name);
            QDir().mkpath(QFileInfo(path).path());
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write("x");
        }
        co_return expandCode;
    }
    SignatureCheck checkSignature(const QString& file) override {
        checked.append(file);
        return verdict;
    }
    void endApplication(int code) override { exits.append(code); }
};

struct Result {
    QString updateError;
    QString otherError;
};

Result run(const QString& file, FakeSystem& system) {
    Result r;
    auto task = [&]() -> QCoro::Task<void> {
        try {
            co_await install(file, system);
        } catch (const kes::UpdateError& e) {
            r.updateError = e.message();
        } catch (const std::exception& e) {
            r.otherError = QString::fromUtf8(e.what());
        }
    };
    QCoro::waitFor(task());
    return r;
}

QStringList scriptsIn(const QString& dir) {
    return QDir(dir).entryList({QStringLiteral("kes-update-*.ps1")}, QDir::Files);
}

} // namespace

class UpdateInstallTest : public QObject {
    Q_OBJECT
  private:
    QTemporaryDir root_;
    FakeSystem fresh() {
        FakeSystem s;
        s.temp = root_.filePath(QStringLiteral("tmp-%1").arg(++n_));
        QDir().mkpath(s.temp);
        s.app = root_.filePath(QStringLiteral("O'Neil/红隼"));
        return s;
    }
    int n_ = 0;

  private slots:
    void installerRunsElevatedThenEnds() {
        FakeSystem s = fresh();
        const QString exe = s.temp + QStringLiteral("/Kestrel-1.3.0.exe");
        const Result r = run(exe, s);
        QCOMPARE(r.updateError, QString());
        QCOMPARE(r.otherError, QString());
        QCOMPARE(s.checked, QStringList{exe});
        QCOMPARE(s.started.size(), 1);
        QCOMPARE(s.started.first(), installerLaunch(exe));
        QCOMPARE(s.exits, QList<int>{0});
    }

    void unverifiedProgramsAreNotRun_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("verdict");
        QTest::newRow("unsigned installer") << "Kestrel-1.3.0.exe" << int(SignatureCheck::Unsigned);
        QTest::newRow("tampered installer") << "Kestrel-1.3.0.exe" << int(SignatureCheck::Untrusted);
        QTest::newRow("unsigned kestrel.exe in the zip")
            << "Kestrel-1.3.0.zip" << int(SignatureCheck::Unsigned);
    }
    void unverifiedProgramsAreNotRun() {
        QFETCH(QString, file);
        QFETCH(int, verdict);
        FakeSystem s = fresh();
        s.verdict = static_cast<SignatureCheck>(verdict);
        const Result r = run(s.temp + u'/' + file, s);
        QCOMPARE(r.updateError, QStringLiteral("安装包签名无效，已停止更新，请到官网手动下载"));
        QVERIFY(s.started.isEmpty());
        QVERIFY(s.exits.isEmpty());
        QVERIFY(scriptsIn(s.temp).isEmpty());
    }

    void standInWithoutSignatureCheckGoesOn() {
        FakeSystem s = fresh();
        s.verdict = SignatureCheck::Unavailable;
        const Result r = run(s.temp + QStringLiteral("/Kestrel-1.3.0.exe"), s);
        QCOMPARE(r.updateError, QString());
        QCOMPARE(s.started.size(), 1);
    }

    void portableWritesTheScriptAndStartsIt() {
        FakeSystem s = fresh();
        const QString zip = s.temp + QStringLiteral("/Kestrel-1.3.0.ZIP"); // the ending in any case
        const Result r = run(zip, s);
        QCOMPARE(r.updateError, QString());
        QCOMPARE(r.otherError, QString());
        QVERIFY(s.expandedInto.startsWith(s.temp + QStringLiteral("/kes-new-")));
        QCOMPARE(s.checked, QStringList{QDir(s.expandedInto).filePath(QStringLiteral("kestrel.exe"))});

        const QStringList scripts = scriptsIn(s.temp);
        QCOMPARE(scripts.size(), 1);
        const QString scriptPath = s.temp + u'/' + scripts.first();
        QFile f(scriptPath);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QCOMPARE(bytes, portableScript(s.expandedInto, s.app, QStringLiteral("/")));
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(bytes.contains("O''Neil"));
        QVERIFY(!bytes.contains("O'Neil"));
        QCOMPARE(s.started.size(), 1);
        QCOMPARE(s.started.first(), scriptLaunch(scriptPath));
        QCOMPARE(s.exits, QList<int>{0});
    }

    void portableFailures_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("expansion fails")
            << QStringList{"kestrel.exe"} << 1 << QStringLiteral("更新包解压失败，请到官网手动下载");
        QTest::newRow("kestrel.exe one level down")
            << QStringList{"Kestrel/kestrel.exe", "Kestrel/data/app.dll"} << 0
            << QStringLiteral("更新包内容异常，请到官网手动下载");
        QTest::newRow("a folder named kestrel.exe")
            << QStringList{"kestrel.exe/x"} << 0 << QStringLiteral("更新包内容异常，请到官网手动下载");
    }
    void portableFailures() {
        QFETCH(QStringList, files);
        QFETCH(int, code);
        QFETCH(QString, message);
        FakeSystem s = fresh();
        s.archiveFiles = files;
        s.expandCode = code;
        const Result r = run(s.temp + QStringLiteral("/Kestrel-1.3.0.zip"), s);
        QCOMPARE(r.updateError, message);
        QVERIFY(s.started.isEmpty());
        QVERIFY(s.exits.isEmpty());
        QVERIFY(scriptsIn(s.temp).isEmpty());
    }

    void platformErrorsPassThrough_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("expanderMissing");
        QTest::newRow("installer: powershell missing") << "Kestrel-1.3.0.exe" << false;
        QTest::newRow("zip: expander missing") << "Kestrel-1.3.0.zip" << true;
        QTest::newRow("zip: script cannot start") << "Kestrel-1.3.0.zip" << false;
    }
    void platformErrorsPassThrough() {
        QFETCH(QString, file);
        QFETCH(bool, expanderMissing);
        FakeSystem s = fresh();
        s.expanderMissing = expanderMissing;
        s.starterBroken = true;
        const Result r = run(s.temp + u'/' + file, s);
        QCOMPARE(r.updateError, QString());
        QCOMPARE(r.otherError, QStringLiteral("powershell: No such file or directory"));
        QVERIFY(s.exits.isEmpty());
    }

    // The stand-in's expander is not there: the expansion fails as soon as the process says it
    // cannot start, not after a wait for a start that never comes (30 s, unscaled).
    void dryRunWithoutTheExpanderFailsAtOnce() {
        QTemporaryDir empty;
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", empty.path().toUtf8());
        QList<QJsonObject> reports;
        DryRunInstallSystem s([&](const QJsonObject& o) { reports << o; });
        QElapsedTimer t;
        t.start();
        const int code = QCoro::waitFor(s.expandArchive(empty.filePath("p.zip"), empty.filePath("out")));
        const qint64 took = t.elapsed();
        qputenv("PATH", path);
        QCOMPARE(code, -1);
        QVERIFY2(took < 10000, qPrintable(QString::number(took)));
        QCOMPARE(reports.last().value("event").toString(), QStringLiteral("expanded"));
        QCOMPARE(reports.last().value("exit_code").toInt(), -1);
    }
};

QTEST_GUILESS_MAIN(UpdateInstallTest)
#include "update_install_test.moc"
