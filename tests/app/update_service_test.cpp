// The update check and download end to end against the devservice: its version answer, its
// generated packages (served with ranges) and its faults.
#include "app/services/updates/update_download.h"
#include "app/services/updates/updater.h"
#include "app/timing.h"
#include "common/time_scale.h"
#include "tests/support/dev_service.h"
#include "tests/support/update_fetch.h"

#include <QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using kes::UpdateInfo;
using kes::test::DevService;
using kes::test::fetchUpdate;
using kes::test::UpdateFetch;

namespace {
constexpr qint64 kMiB = 1024 * 1024;

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

QString md5Of(const QByteArray& b) {
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Md5).toHex());
}
} // namespace

class UpdateServiceTest : public QObject {
    Q_OBJECT
  private:
    DevService service_;

    // Publishes version 1.3.0 with a generated installer of `size` bytes (and `extra` keys) and
    // returns what the check offers.
    std::optional<UpdateInfo> publish(qint64 size, const QJsonObject& extra = {}) {
        QJsonObject windows{
            {"file", QStringLiteral("Kestrel-Setup-1.3.0-%1.exe").arg(size)}, {"size", size}, {"seed", 7}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            windows.insert(it.key(), it.value());
        const QJsonObject version{{"version", "1.3.0"}, {"windows", windows}};
        if (!service_.patchState({{"version", version}}))
            return std::nullopt;
        // The service digests a new package on first demand, which for 50 MB takes longer than
        // the check's scaled time limit; ask once without it.
        service_.call("GET", "/api/version", {}, {}, 60000);
        return QCoro::waitFor(kes::Updater::check());
    }
    QString pathOf(const UpdateInfo& info) const { return QUrl(info.url).path(); }
    QJsonArray requestsFor(const UpdateInfo& info) const { return service_.requests(pathOf(info)); }
    static QString rangeOf(const QJsonValue& request) {
        return request.toObject().value("headers").toObject().value("range").toString();
    }
    // The Range header of every request for the package, in order ("" for none).
    QStringList rangesOf(const UpdateInfo& info) const {
        QStringList out;
        for (const QJsonValue& r : requestsFor(info))
            out << rangeOf(r);
        return out;
    }

  private slots:
    void initTestCase() { QVERIFY2(service_.start(), qPrintable(service_.lastError())); }
    void init() { QVERIFY(service_.reset(true)); }

    void checkSeesTheServicesNewerVersion() {
        // The seeded service publishes 1.2.32 with both packages; this test binary is no
        // installed copy, so it is offered the zip.
        const std::optional<UpdateInfo> info = QCoro::waitFor(kes::Updater::check());
        QVERIFY(info);
        QCOMPARE(info->version, QStringLiteral("1.2.32"));
        QVERIFY(info->portable);
        QVERIFY(info->url.startsWith(service_.origin() + QStringLiteral("/updates/")));
        QCOMPARE(info->size, 2 * kMiB);
        QCOMPARE(info->md5->size(), 32);
        QCOMPARE(info->sha256->size(), 64);
    }

    void checkWithTheServiceGoneOffersNothing() {
        DevService gone;
        QVERIFY(gone.start());
        gone.stop(); // points this process at a service that no longer answers
        const std::optional<UpdateInfo> info = QCoro::waitFor(kes::Updater::check());
        QVERIFY(!info);
        QVERIFY(service_.start()); // points it back
    }

    void checkGivesUpOnASilentService() {
        const int limit = kes::time::scaledMs(kes::timing::kUpdateCheckLimit);
        QVERIFY(service_.fault("/api/version", {{"delay_ms", 4 * limit}}));
        QElapsedTimer t;
        t.start();
        const std::optional<UpdateInfo> info = QCoro::waitFor(kes::Updater::check());
        QVERIFY(!info);
        QVERIFY2(t.elapsed() < 3 * limit, qPrintable(QString::number(t.elapsed()))); // not the late answer
    }

    void resumeWithAnHonouredRange() {
        const auto info = publish(5 * kMiB);
        QVERIFY(info);
        QTemporaryDir dir;
        const QByteArray target = pathOf(*info).toLatin1();
        const QByteArray head = service_.slice(target, 0, 3 * kMiB);
        QCOMPARE(head.size(), 3 * kMiB);
        writeFile(kes::update::packagePath(dir.path(), *info) + ".part", head);
        QVERIFY(service_.reset()); // forget the slice's own request

        const UpdateFetch out = fetchUpdate(*info, dir.path());
        QCOMPARE(out.error, QString());
        QVERIFY(!out.progress.isEmpty());
        QVERIFY(out.progress.first().first > 3 * kMiB);
        QCOMPARE(out.progress.last(), qMakePair(5 * kMiB, 5 * kMiB));
        // its two ends checked against the service's bytes, then the rest asked for
        QCOMPARE(rangesOf(*info), (QStringList{"bytes=0-65535", "bytes=3080192-3145727", "bytes=3145728-"}));
        QCOMPARE(md5Of(readAll(out.file)), *info->md5);
        QVERIFY(!QFile::exists(out.file + ".part"));
    }

    // A part from an earlier try that is not the beginning of the package is discarded before
    // the download: the download succeeds at once instead of failing its digest at the end.
    void resumedPartIsCheckedAgainstTheServicesBytes_data() {
        QTest::addColumn<QString>("part"); // what the earlier try left
        QTest::addColumn<QStringList>("ranges");
        const QString whole = QString(); // a request for the whole package
        QTest::newRow("planted bytes") << "x" << QStringList{"bytes=0-65535", whole};
        QTest::newRow("torn end") << "torn" << QStringList{"bytes=0-65535", "bytes=3080192-3145727", whole};
        QTest::newRow("first bytes of another package") << "other" << QStringList{"bytes=0-65535", whole};
        QTest::newRow("longer than announced") << "long" << QStringList{whole};
        QTest::newRow("small part of the package") << "small" << QStringList{"bytes=0-999", "bytes=1000-"};
    }
    void resumedPartIsCheckedAgainstTheServicesBytes() {
        QFETCH(QString, part);
        QFETCH(QStringList, ranges);
        const auto info = publish(5 * kMiB);
        QVERIFY(info);
        const QByteArray target = pathOf(*info).toLatin1();
        QByteArray bytes;
        if (part == "x") {
            bytes = QByteArray(3 * kMiB, 'x');
        } else if (part == "torn") {
            bytes = service_.slice(target, 0, 3 * kMiB);
            bytes.replace(bytes.size() - 1000, 1000, QByteArray(1000, '\0'));
        } else if (part == "other") {
            const auto other = publish(6 * kMiB, {{"seed", 8}}); // another build: other bytes throughout
            QVERIFY(other);
            bytes = service_.slice(pathOf(*other).toLatin1(), 0, 3 * kMiB);
            QVERIFY(publish(5 * kMiB));
        } else if (part == "long") {
            bytes = service_.slice(target, 0, 5 * kMiB) + QByteArray(4096, 'x');
        } else {
            bytes = service_.slice(target, 0, 1000);
        }
        QTemporaryDir dir;
        writeFile(kes::update::packagePath(dir.path(), *info) + ".part", bytes);
        QVERIFY(service_.reset()); // forget the slices' own requests

        const UpdateFetch out = fetchUpdate(*info, dir.path());
        QCOMPARE(out.error, QString());
        QCOMPARE(rangesOf(*info), ranges);
        QCOMPARE(md5Of(readAll(out.file)), *info->md5);
    }

    // An attempt that ends without a byte leaves no empty partial file behind; one with bytes in
    // it stays for the next try.
    void failureBeforeTheFirstByteLeavesNoPart() {
        const auto info = publish(2 * kMiB);
        QVERIFY(info);
        QVERIFY(service_.fault(pathOf(*info), {{"status", 500}}));
        QTemporaryDir dir;
        const QString partial = kes::update::packagePath(dir.path(), *info) + ".part";
        const UpdateFetch out = fetchUpdate(*info, dir.path());
        QCOMPARE(out.error, QStringLiteral("下载地址不可用（HTTP 500），请稍后重试"));
        QVERIFY(!QFile::exists(partial));
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());

        writeFile(partial, QByteArray(kMiB, 'x'));
        QCOMPARE(fetchUpdate(*info, dir.path()).error,
                 QStringLiteral("下载地址不可用（HTTP 500），请稍后重试"));
        QCOMPARE(QFileInfo(partial).size(), kMiB); // kept: nothing said it is not the package
    }

    void ignoredRangeRewritesFromTheStart() {
        const auto info = publish(4 * kMiB);
        QVERIFY(info);
        QTemporaryDir dir;
        writeFile(kes::update::packagePath(dir.path(), *info) + ".part",
                  QByteArray(3 * kMiB, 'x')); // not its bytes
        QVERIFY(service_.fault(pathOf(*info), {{"mode", "ignore_range"}}));

        const UpdateFetch out = fetchUpdate(*info, dir.path());
        QCOMPARE(out.error, QString());
        QVERIFY(out.progress.first().first < 3 * kMiB); // restarted at 0
        // (the check of the part's first bytes got the whole package and could tell nothing)
        QCOMPARE(rangesOf(*info), (QStringList{"bytes=0-65535", "bytes=3145728-"}));
        QCOMPARE(md5Of(readAll(out.file)), *info->md5);
    }

    void refusedRangeEndsAtOnce() {
        const auto info = publish(4 * kMiB);
        QVERIFY(info);
        QTemporaryDir dir;
        const QString partial = kes::update::packagePath(dir.path(), *info) + ".part";
        writeFile(partial, QByteArray(kMiB, 'x'));
        QVERIFY(service_.fault(pathOf(*info), {{"mode", "range_416"}}));

        const UpdateFetch out = fetchUpdate(*info, dir.path());
        QCOMPARE(out.error, QStringLiteral("下载地址不可用（HTTP 416），请稍后重试"));
        // the check of the part's first bytes, refused too, then one attempt and no further ones
        QCOMPARE(rangesOf(*info), (QStringList{"bytes=0-65535", "bytes=1048576-"}));
        QCOMPARE(QFileInfo(partial).size(), kMiB); // kept
    }

    void cutAt40Of50EveryAttempt() {
        const auto info = publish(50 * kMiB);
        QVERIFY(info);
        QTemporaryDir dir;
        QVERIFY(service_.fault(pathOf(*info), {{"mode", "cut_at"}, {"cut_at", 40 * kMiB}}));

        const UpdateFetch out = fetchUpdate(*info, dir.path());
        QVERIFY2(out.error.startsWith(QStringLiteral("下载中断：已收到 40.0/50.0 MB（")),
                 qPrintable(out.error));
        QVERIFY2(out.error.endsWith(QStringLiteral("），请重试")), qPrintable(out.error));
        const QJsonArray requests = requestsFor(*info);
        QCOMPARE(requests.size(), 6);
        QCOMPARE(rangeOf(requests.first()), QString());
        QCOMPARE(rangeOf(requests.last()), QStringLiteral("bytes=41943040-"));
        QCOMPARE(QFileInfo(kes::update::packagePath(dir.path(), *info) + ".part").size(), 40 * kMiB);
    }

    void cutOnceThenResumedWithinOneDownload() {
        const auto info = publish(6 * kMiB);
        QVERIFY(info);
        QTemporaryDir dir;
        QVERIFY(service_.fault(pathOf(*info), {{"mode", "cut_at"}, {"cut_at", 2 * kMiB}, {"times", 1}}));
        const UpdateFetch out = fetchUpdate(*info, dir.path());
        QCOMPARE(out.error, QString());
        const QJsonArray requests = requestsFor(*info);
        QCOMPARE(requests.size(), 2);
        // The second request starts at the first byte the client had not kept. The service sent
        // 2 MiB before the cut, but Qt's HTTP layer may drop the last piece still in flight
        // when the connection drops under a slow reader, so that is where it starts, exactly:
        // a count the client reported, not past the cut, not from the start.
        const QString range = rangeOf(requests.last());
        QVERIFY2(range.startsWith(QStringLiteral("bytes=")) && range.endsWith(QLatin1Char('-')),
                 qPrintable(range));
        const qint64 resumedAt = range.mid(6).chopped(1).toLongLong();
        QVERIFY2(resumedAt > 0 && resumedAt <= 2 * kMiB, qPrintable(range));
        bool reported = false;
        for (const auto& p : out.progress)
            reported = reported || p.first == resumedAt;
        QVERIFY2(reported, qPrintable(range));
        QCOMPARE(md5Of(readAll(out.file)), *info->md5);
    }

    void tinyPackageIsRefused() {
        const auto info = publish(900 * 1024);
        QVERIFY(info);
        QTemporaryDir dir;
        const UpdateFetch out = fetchUpdate(*info, dir.path());
        QCOMPARE(out.error, QStringLiteral("下载文件异常（仅 900 KB），请重试"));
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty()); // partial deleted
    }

    void announcedDigests_data() {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<bool>("upperMd5");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("upper-case md5 matches") << QJsonObject{} << true << true;
        QTest::newRow("wrong md5") << QJsonObject{{"md5", QString(32, QChar('0'))}} << false << false;
        QTest::newRow("missing md5") << QJsonObject{{"md5", ""}} << false << false;
        QTest::newRow("wrong sha256") << QJsonObject{{"sha256", QString(64, QChar('f'))}} << false << false;
        QTest::newRow("md5 alone when no sha256") << QJsonObject{{"sha256", false}} << false << true;
    }
    void announcedDigests() {
        QFETCH(QJsonObject, extra);
        QFETCH(bool, upperMd5);
        QFETCH(bool, accepted);
        auto info = publish(2 * kMiB, extra);
        QVERIFY(info);
        if (upperMd5)
            info->md5 = info->md5->toUpper();
        QTemporaryDir dir;
        const UpdateFetch out = fetchUpdate(*info, dir.path());
        const QString package = kes::update::packagePath(dir.path(), *info);
        if (accepted) {
            QCOMPARE(out.error, QString());
            QCOMPARE(out.file, package);
            QCOMPARE(QFileInfo(package).size(), 2 * kMiB);
        } else {
            QCOMPARE(out.error, QStringLiteral("安装包校验失败，已丢弃，请重新下载"));
            QVERIFY(!QFile::exists(package));
            QVERIFY(!QFile::exists(package + ".part"));
        }
    }

    void clearOutTakesOnlyOlderPackages() {
        const auto info = publish(kMiB + 1);
        QVERIFY(info);
        QTemporaryDir dir;
        const QStringList doomed = {"Kestrel-1.0.exe", "Kestrel-old.zip", "Kestrel-x.apk",
                                    "Kestrel-1.1.exe.part"};
        const QStringList kept = {"Kestrel-notes.txt", "Other-1.exe", "kestrel-lower.exe",
                                  "Kestrel-1.0.exe.bak", "MyKestrel-1.exe"};
        for (const QString& name : doomed + kept)
            writeFile(dir.filePath(name), "old");
        QVERIFY(QDir(dir.path()).mkdir("Kestrel-folder.exe"));
        QVERIFY(QDir(dir.path()).mkdir("sub"));
        writeFile(dir.filePath("sub/Kestrel-deep.exe"), "old");

        const UpdateFetch out = fetchUpdate(*info, dir.path());
        QCOMPARE(out.error, QString());
        for (const QString& name : doomed)
            QVERIFY2(!QFile::exists(dir.filePath(name)), qPrintable(name));
        for (const QString& name : kept)
            QVERIFY2(QFile::exists(dir.filePath(name)), qPrintable(name));
        QVERIFY(QFileInfo(dir.filePath("Kestrel-folder.exe")).isDir());
        QVERIFY(QFile::exists(dir.filePath("sub/Kestrel-deep.exe")));
    }

    void updaterDownloadsIntoTheTemporaryFolder() {
        const auto info = publish(kMiB + 100);
        QVERIFY(info);
        QTemporaryDir dir;
        const QByteArray oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", dir.path().toLocal8Bit());
        QString file;
        auto task = [&]() -> QCoro::Task<void> { file = co_await kes::Updater::download(*info, {}); };
        QCoro::waitFor(task());
        qputenv("TMPDIR", oldTmp);
        QCOMPARE(file, QDir(dir.path()).filePath(QStringLiteral("Kestrel-1.3.0.exe")));
        QCOMPARE(QFileInfo(file).size(), kMiB + 100);
    }
};

QTEST_GUILESS_MAIN(UpdateServiceTest)
#include "update_service_test.moc"
