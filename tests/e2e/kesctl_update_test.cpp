// kesctl update against the devservice: the check sees the newer version, a cut download is
// resumed and verified, install --dry-run writes the portable script without running it, and
// the dialog passes through its phases to its end.
#include "app/services/updates/update_scripts.h"
#include "tests/support/dev_service.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using kes::test::DevService;

namespace {
constexpr qint64 kMiB = 1024 * 1024;

struct Run {
    int code = -1;
    QList<QJsonObject> lines;
    QJsonObject last(const QString& action) const {
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            if (it->value("action").toString() == action)
                return *it;
        return {};
    }
    // The dialog's lines: each phase as it was entered ("phase" with a title), and the presses.
    QStringList dialogSteps() const {
        QStringList out;
        for (const QJsonObject& l : lines)
            if (l.value("action").toString() == "dialog" && l.contains("title"))
                out << l.value("phase").toString();
            else if (l.value("action").toString() == "dialog" && l.contains("pressed"))
                out << "pressed " + l.value("pressed").toString();
        return out;
    }
    QJsonObject dialogPhase(const QString& phase) const {
        for (const QJsonObject& l : lines)
            if (l.value("action").toString() == "dialog" && l.value("phase").toString() == phase &&
                l.contains("title"))
                return l;
        return {};
    }
    QList<QJsonObject> events(const QString& event) const {
        QList<QJsonObject> out;
        for (const QJsonObject& l : lines)
            if (l.value("event").toString() == event)
                out.append(l);
        return out;
    }
};

Run kesctl(const QStringList& args, const QString& tmp) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", tmp);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KES_KESCTL_PATH), QStringList{"update"} + args);
    Run r;
    if (!p.waitForFinished(120000))
        return r;
    r.code = p.exitCode();
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            r.lines.append(QJsonDocument::fromJson(line).object());
    return r;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class KesctlUpdateTest : public QObject {
    Q_OBJECT
  private:
    QTemporaryDir root_;
    DevService service_;
    QString downloads_;
    QByteArray zip_;

    // A portable package: kestrel.exe at the top, some data, over 1 MiB.
    bool makeZip() {
        const QString tree = root_.filePath("tree");
        QDir().mkpath(tree + "/data");
        QFile exe(tree + "/kestrel.exe");
        if (!exe.open(QIODevice::WriteOnly))
            return false;
        exe.write("new client");
        exe.close();
        QFile blob(tree + "/data/blob.bin");
        if (!blob.open(QIODevice::WriteOnly))
            return false;
        QByteArray noise(1536 * 1024, Qt::Uninitialized);
        quint32 x = 12345;
        for (char& c : noise) {
            x = x * 1103515245u + 12345u;
            c = static_cast<char>(x >> 24);
        }
        blob.write(noise);
        blob.close();
        QProcess zip;
        zip.setWorkingDirectory(tree);
        zip.start("zip", {"-q", "-r", "-0", downloads_ + "/Kestrel-portable.zip", "."});
        if (!zip.waitForFinished(60000) || zip.exitCode() != 0)
            return false;
        zip_ = readAll(downloads_ + "/Kestrel-portable.zip");
        return zip_.size() > kMiB;
    }

    bool publish() {
        const QString md5 =
            QString::fromLatin1(QCryptographicHash::hash(zip_, QCryptographicHash::Md5).toHex());
        const QJsonObject version{
            {"version", "1.3.0"},
            {"windows", QJsonObject{{"file", "Kestrel-Setup-1.3.0.exe"}, {"size", 3 * kMiB}, {"seed", 3}}},
            {"windows_zip", QJsonObject{{"url", service_.url("/downloads/Kestrel-portable.zip")},
                                        {"size", zip_.size()},
                                        {"md5", md5}}}};
        return service_.patchState({{"version", version}});
    }

  private slots:
    void initTestCase() {
        downloads_ = root_.filePath("downloads");
        QVERIFY(QDir().mkpath(downloads_));
        QVERIFY2(makeZip(), "the zip tool made no package");
        DevService::Options options;
        options.downloadsDir = downloads_;
        QVERIFY2(service_.start({}, options), qPrintable(service_.lastError()));
    }
    void init() {
        QVERIFY(service_.reset(true));
        QVERIFY(publish());
    }

    void checkSeesTheNewerVersion() {
        QTemporaryDir tmp;
        const Run r = kesctl({"check"}, tmp.path());
        QCOMPARE(r.code, 0);
        const QJsonObject check = r.last("check");
        QCOMPARE(check.value("available").toBool(), true);
        QCOMPARE(check.value("current").toString(), QString("1.2.31"));
        const QJsonObject update = check.value("update").toObject();
        QCOMPARE(update.value("version").toString(), QString("1.3.0"));
        QCOMPARE(update.value("portable").toBool(), true);
    }

    void downloadResumesACutTransfer() {
        QTemporaryDir tmp;
        QVERIFY(service_.fault("/downloads/Kestrel-portable.zip",
                               {{"mode", "cut_at"}, {"cut_at", 700000}, {"times", 1}}));
        const Run r = kesctl({"download"}, tmp.path());
        QCOMPARE(r.code, 0);
        const QJsonObject download = r.last("download");
        QCOMPARE(download.value("ok").toBool(), true);
        const QString file = download.value("file").toString();
        QCOMPARE(file, QDir(tmp.path()).filePath("Kestrel-1.3.0.zip"));
        QCOMPARE(readAll(file), zip_);
        const QJsonArray requests = service_.requests("/downloads/Kestrel-portable.zip");
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.last().toObject().value("headers").toObject().value("range").toString(),
                 QString("bytes=700000-"));
    }

    void installDryRunWritesThePortableScript() {
        QTemporaryDir tmp;
        const QString appDir = root_.filePath(QStringLiteral("O'Neil/红隼"));
        const Run r = kesctl({"install", "--dry-run", "--app-dir", appDir}, tmp.path());
        QCOMPARE(r.code, 0);
        QCOMPARE(r.last("install").value("ok").toBool(), true);
        QCOMPARE(r.events("would_exit").size(), 1);

        const QStringList expanded = QDir(tmp.path()).entryList({"kes-new-*"}, QDir::Dirs);
        QCOMPARE(expanded.size(), 1);
        const QString expansion = QDir(tmp.path()).filePath(expanded.first());
        QCOMPARE(readAll(expansion + "/kestrel.exe"), QByteArray("new client"));

        const QStringList scripts = QDir(tmp.path()).entryList({"kes-update-*.ps1"}, QDir::Files);
        QCOMPARE(scripts.size(), 1);
        const QString script = QDir(tmp.path()).filePath(scripts.first());
        QCOMPARE(readAll(script), kes::update::portableScript(expansion, appDir, "/"));

        const QList<QJsonObject> starts = r.events("would_start");
        QCOMPARE(starts.size(), 1);
        QCOMPARE(starts.first().value("program").toString(), QString("powershell"));
        QCOMPARE(starts.first().value("arguments").toVariant().toStringList(),
                 kes::update::scriptLaunch(script).arguments);
        QVERIFY(!QFile::exists(appDir + "/kestrel.exe")); // nothing was copied
    }

    // An install after `update download` takes the package that download left, while it still is
    // the offered one; anything else about it (changed, cut short, gone) means a new download.
    void installTakesTheDownloadedPackage_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("reused");
        QTest::newRow("as downloaded") << "" << true;
        QTest::newRow("changed since") << "flip" << false;
        QTest::newRow("cut short since") << "truncate" << false;
        QTest::newRow("gone") << "remove" << false;
    }
    void installTakesTheDownloadedPackage() {
        QFETCH(QString, meanwhile);
        QFETCH(bool, reused);
        QTemporaryDir tmp;
        const Run download = kesctl({"download"}, tmp.path());
        QCOMPARE(download.code, 0);
        const QString file = download.last("download").value("file").toString();
        QFile f(file);
        if (meanwhile == QLatin1String("flip")) {
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.seek(kMiB);
            f.write("x");
            f.close();
        } else if (meanwhile == QLatin1String("truncate")) {
            QVERIFY(f.resize(kMiB));
        } else if (meanwhile == QLatin1String("remove")) {
            QVERIFY(f.remove());
        }
        const int fetched = service_.requests("/downloads/Kestrel-portable.zip").size();

        const Run install = kesctl({"install", "--dry-run", "--app-dir", root_.filePath("app")}, tmp.path());
        QCOMPARE(install.code, 0);
        const QJsonObject taken = install.last("download");
        QCOMPARE(taken.value("ok").toBool(), true);
        QCOMPARE(taken.value("file").toString(), file);
        QCOMPARE(taken.value("reused").toBool(), reused);
        QCOMPARE(service_.requests("/downloads/Kestrel-portable.zip").size(), fetched + (reused ? 0 : 1));
        QCOMPARE(readAll(file), zip_);
        QCOMPARE(install.last("install").value("ok").toBool(), true);
    }

    void installDryRunOfAnInstaller() {
        QTemporaryDir tmp;
        const QString exe = QDir(tmp.path()).filePath("Kestrel-1.3.0.exe");
        QFile f(exe);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("setup");
        f.close();
        const Run r = kesctl({"install", "--dry-run", exe}, tmp.path());
        QCOMPARE(r.code, 0);
        const QList<QJsonObject> starts = r.events("would_start");
        QCOMPARE(starts.size(), 1);
        QCOMPARE(starts.first().value("arguments").toVariant().toStringList(),
                 kes::update::installerLaunch(exe).arguments);
        QCOMPARE(r.events("would_exit").size(), 1);
        // the stand-in cannot check a signature, and says so rather than a bare verdict
        const QList<QJsonObject> verdicts = r.events("signature");
        QCOMPARE(verdicts.size(), 1);
        QCOMPARE(verdicts.first().value("verdict").toString(), QStringLiteral("unavailable"));
        QVERIFY2(
            verdicts.first().value("why").toString().startsWith("this platform has no Authenticode check"),
            qPrintable(verdicts.first().value("why").toString()));
    }

    // The dialog's road to its end, as a person pressing its buttons would see it.
    void dialogPhases_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QJsonObject>("fault"); // on the portable package
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("code");
        QTest::newRow("installed (dry run)")
            << QStringList{"dialog", "--dry-run"} << QJsonObject{}
            << QStringList{"checking",   "ready",    "pressed 立即更新", "downloading",
                           "installing", "launched", "pressed 知道了"}
            << 0;
        QTest::newRow("put off") << QStringList{"dialog", "--later"} << QJsonObject{}
                                 << QStringList{"checking", "ready", "pressed 稍后"} << 0;
        QTest::newRow("download cut every time")
            << QStringList{"dialog", "--dry-run"} << QJsonObject{{"mode", "cut_at"}, {"cut_at", 700000}}
            << QStringList{"checking", "ready", "pressed 立即更新", "downloading", "failed", "pressed 关闭"}
            << 1;
    }
    void dialogPhases() {
        QFETCH(QStringList, args);
        QFETCH(QJsonObject, fault);
        QFETCH(QStringList, steps);
        QFETCH(int, code);
        if (!fault.isEmpty())
            QVERIFY(service_.fault("/downloads/Kestrel-portable.zip", fault));
        QTemporaryDir tmp;
        const QString appDir = root_.filePath(QStringLiteral("app"));
        const Run r = kesctl(args + QStringList{"--app-dir", appDir}, tmp.path());
        QCOMPARE(r.dialogSteps(), steps);
        QCOMPARE(r.code, code);
        const QJsonObject ready = r.dialogPhase("ready");
        QCOMPARE(ready.value("title").toString(), QStringLiteral("发现新版本 v1.3.0"));
        QCOMPARE(ready.value("body").toString(), QStringLiteral("当前 v1.2.31 → 最新 v1.3.0"));
        QCOMPARE(ready.value("buttons").toVariant().toStringList(), (QStringList{"稍后", "立即更新"}));
        QVERIFY(ready.value("detail").toString().startsWith(QStringLiteral("安装包 1.")));
        if (steps.contains("downloading")) {
            const QJsonObject downloading = r.dialogPhase("downloading");
            QCOMPARE(downloading.value("closable").toBool(), false);
            QCOMPARE(downloading.value("buttons").toArray().size(), 0);
        }
        if (code != 0) {
            const QJsonObject failed = r.dialogPhase("failed");
            QCOMPARE(failed.value("error").toBool(), true);
            QVERIFY(failed.value("body").toString().startsWith(QStringLiteral("下载中断：已收到 0.7/")));
        }
    }

    void dialogWithoutNews() {
        QTemporaryDir tmp;
        QVERIFY(service_.patchState({{"version", QJsonObject{{"version", "1.2.31"}}}}));
        const Run r = kesctl({"dialog"}, tmp.path());
        QCOMPARE(r.code, 0);
        QCOMPARE(r.dialogSteps(), (QStringList{"checking", "latest", "pressed 知道了"}));
        QCOMPARE(r.dialogPhase("latest").value("body").toString(),
                 QStringLiteral("当前版本 v1.2.31，已是最新版本。"));
    }

    void failuresAreLines() {
        QTemporaryDir tmp;
        QVERIFY(service_.fault("/downloads/Kestrel-portable.zip", {{"mode", "range_416"}}));
        QFile part(QDir(tmp.path()).filePath("Kestrel-1.3.0.zip.part"));
        QVERIFY(part.open(QIODevice::WriteOnly));
        part.write("abc");
        part.close();
        const Run r = kesctl({"download"}, tmp.path());
        QCOMPARE(r.code, 1);
        QCOMPARE(r.last("download").value("error").toString(),
                 QStringLiteral("下载地址不可用（HTTP 416），请稍后重试"));
    }
};

QTEST_GUILESS_MAIN(KesctlUpdateTest)
#include "kesctl_update_test.moc"
