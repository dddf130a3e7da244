// Download behaviour against a small HTTP server of the test's own: cases that need a stalled
// connection or a body without Content-Length.
#include "app/services/updates/update_download.h"
#include "app/services/updates/update_error.h"
#include "package_server.h"
#include "tests/support/update_fetch.h"

#include <QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using kes::UpdateError;
using kes::UpdateInfo;

namespace {
constexpr qint64 kMiB = 1024 * 1024;

QByteArray package(qint64 size) {
    QByteArray b(size, Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (qint64 i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b[i] = static_cast<char>(x & 0xff);
    }
    return b;
}

QString md5Of(const QByteArray& b) {
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Md5).toHex());
}

using Outcome = kes::test::UpdateFetch;

Outcome run(const UpdateInfo& info, const QString& dir) {
    return kes::test::fetchUpdate(info, dir);
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class UpdateDownloadTest : public QObject {
    Q_OBJECT
  private slots:
    void stalledTransferIsResumed() {
        const QByteArray body = package(2 * kMiB);
        kes::test::PackageServer server(body);
        server.stallAt = kMiB; // the first response keeps its connection open and sends nothing more
        server.stallTimes = 1;
        QTemporaryDir dir;
        UpdateInfo info{
            QStringLiteral("1.3.0"), server.url().toString(), body.size(), md5Of(body), {}, false};
        const Outcome out = run(info, dir.path());
        QCOMPARE(out.error, QString());
        QCOMPARE(readAll(out.file), body);
        QVERIFY(server.ranges.size() >= 2);
        QCOMPARE(server.ranges.first(), QByteArray());
        QCOMPARE(server.ranges.at(1), QByteArray("bytes=1048576-"));
    }

    void silenceEveryAttemptEndsInTheInterruption() {
        // Six silent attempts are slow even scaled (6 x 0.9 s), so the body is small.
        const QByteArray body = package(kMiB + kMiB / 2);
        kes::test::PackageServer server(body);
        server.stallAt = kMiB;
        QTemporaryDir dir;
        UpdateInfo info{
            QStringLiteral("1.3.0"), server.url().toString(), body.size(), md5Of(body), {}, false};
        const Outcome out = run(info, dir.path());
        // The last attempt's reason: silence, unless a loaded machine kept even the head away.
        QVERIFY2(out.error == QStringLiteral("下载中断：已收到 1.0/1.5 MB（接收数据超时），请重试") ||
                     out.error == QStringLiteral("下载中断：已收到 1.0/1.5 MB（服务器无响应），请重试"),
                 qPrintable(out.error));
        QCOMPARE(server.ranges.size(), 6);
        QCOMPARE(server.ranges.last(), QByteArray("bytes=1048576-"));
        QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("Kestrel-1.3.0.exe.part"))).size(), kMiB); // kept
    }

    void bodyWithoutAnySizeEndsAfterOneCleanAttempt() {
        const QByteArray body = package(kMiB + 4096);
        kes::test::PackageServer server(body);
        server.mode = kes::test::PackageServer::Mode::NoLength;
        QTemporaryDir dir;
        UpdateInfo info{
            QStringLiteral("1.3.0"), server.url().toString(), 0, md5Of(body).toUpper(), {}, false};
        const Outcome out = run(info, dir.path());
        QCOMPARE(out.error, QString());
        // The clean end of the body is the end: no second attempt asks for the bytes after it.
        // (Qt's HTTP layer may itself send the identical first GET again on a fresh connection,
        // so the number of requests is not ours to count; a retry of ours would carry a Range.)
        QVERIFY(!server.ranges.isEmpty());
        for (const QByteArray& range : server.ranges)
            QCOMPARE(range, QByteArray());
        QCOMPARE(readAll(out.file), body);
        QVERIFY(!out.progress.isEmpty());
        QCOMPARE(out.progress.last(), qMakePair(body.size(), qint64(0))); // no size known
    }

    void noServerMeansRetriesThenInterruption() {
        QTemporaryDir dir;
        // a port that nobody listens on: bind, note, close
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        UpdateInfo info{QStringLiteral("1.3.0"),
                        QStringLiteral("http://127.0.0.1:%1/x").arg(port),
                        5 * kMiB,
                        QStringLiteral("00"),
                        {},
                        false};
        const Outcome out = run(info, dir.path());
        QCOMPARE(out.error, QStringLiteral("下载中断：已收到 0.0/5.0 MB（无法连接服务器），请重试"));
        // nothing arrived, so nothing is left to resume
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Kestrel-1.3.0.exe.part"))));
    }

    void unwritableFolderIsToldAtOnce() {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("no/such/folder"));
        UpdateInfo info{QStringLiteral("1.3.0"), QStringLiteral("http://127.0.0.1:1/x"), 0, {}, {}, false};
        const Outcome out = run(info, missing);
        QCOMPARE(out.error, QStringLiteral("下载失败：本地文件不可写，请检查存储权限"));
    }

    // The partial file's name in the shared temporary folder holds something planted: a link
    // to a file elsewhere, or a folder. It is never written through; the download starts from 0.
    void plantedPartialIsNotWrittenThrough() {
        const QByteArray body = package(kMiB + 4096);
        const QByteArray victimText("not yours to write");
        for (const char* planted : {"link to a file", "dangling link", "folder"}) {
            kes::test::PackageServer server(body);
            QTemporaryDir dir, elsewhere;
            const QString part = dir.filePath(QStringLiteral("Kestrel-1.3.0.exe.part"));
            const QString victim = elsewhere.filePath(QStringLiteral("victim"));
            QFile v(victim);
            QVERIFY(v.open(QIODevice::WriteOnly) && v.write(victimText) == victimText.size());
            v.close();
            const QString what = QString::fromLatin1(planted);
            if (what == QLatin1String("link to a file"))
                QVERIFY(QFile::link(victim, part));
            else if (what == QLatin1String("dangling link"))
                QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("new")), part));
            else
                QVERIFY(QDir().mkdir(part));
            UpdateInfo info{
                QStringLiteral("1.3.0"), server.url().toString(), body.size(), md5Of(body), {}, false};
            const Outcome out = run(info, dir.path());
            QVERIFY2(out.error.isEmpty(), planted);
            QCOMPARE(readAll(out.file), body);
            QVERIFY2(!server.ranges.isEmpty() && server.ranges.first().isEmpty(), planted); // from 0
            QCOMPARE(readAll(victim), victimText);
            QVERIFY2(!QFile::exists(elsewhere.filePath(QStringLiteral("new"))), planted);
            QVERIFY2(!QFileInfo(out.file).isSymLink(), planted);
        }
    }

    void unsafeVersionNeverBecomesAPath() {
        QTemporaryDir dir;
        UpdateInfo info{QStringLiteral("../../x"), QStringLiteral("http://127.0.0.1:1/x"), 0, {}, {}, false};
        const Outcome out = run(info, dir.path());
        QCOMPARE(out.error, QStringLiteral("更新信息异常，请稍后重试"));
        QVERIFY(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }

    void sha256WhenAnnouncedMustMatch_data() {
        QTest::addColumn<bool>("rightSha");
        QTest::newRow("matching") << true;
        QTest::newRow("different") << false;
    }
    void sha256WhenAnnouncedMustMatch() {
        QFETCH(bool, rightSha);
        const QByteArray body = package(kMiB + 10);
        kes::test::PackageServer server(body);
        QTemporaryDir dir;
        const QString sha =
            rightSha ? QString::fromLatin1(
                           QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex().toUpper())
                     : QString(64, QChar('0'));
        UpdateInfo info{
            QStringLiteral("1.3.0"), server.url().toString(), body.size(), md5Of(body), sha, true};
        const Outcome out = run(info, dir.path());
        if (rightSha) {
            QCOMPARE(out.error, QString());
            QCOMPARE(out.file, dir.filePath(QStringLiteral("Kestrel-1.3.0.zip")));
        } else {
            QCOMPARE(out.error, QStringLiteral("安装包校验失败，已丢弃，请重新下载"));
            QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Kestrel-1.3.0.zip"))));
        }
    }
};

QTEST_GUILESS_MAIN(UpdateDownloadTest)
#include "update_download_test.moc"
