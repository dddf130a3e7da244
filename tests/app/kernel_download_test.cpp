// Component downloads against the devservice over HTTPS, with real-size bodies, a scripted host
// on the channel and the devservice's faults.
#include "app/build_settings.h"
#include "common/digest.h"
#include "app/services/component_download.h"
#include "app/services/kernel.h"
#include "app/services/kernel_error.h"
#include "app/shell/ensure_component.h"
#include "app/shell/kernel_progress.h"
#include "tests/support/answering_host.h"
#include "tests/support/dev_service.h"
#include "tests/support/kernel_failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using kes::Answer;
using kes::Kernel;
using kes::Value;
using kes::test::kernelFailure;
using Host = kes::test::AnsweringHost;

namespace {

// Bytes that differ at every position (a counter), so a lost, doubled or reordered piece changes
// the digest. Written in pieces; returns the SHA-256 of what was written.
QString writeBody(const QString& path, qint64 size) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    kes::platform::Sha256 digest;
    QByteArray piece(1 << 20, Qt::Uninitialized);
    quint32 counter = 0;
    for (qint64 left = size; left > 0;) {
        auto* words = reinterpret_cast<quint32*>(piece.data());
        for (qsizetype i = 0; i < piece.size() / 4; ++i)
            words[i] = counter++ * 2654435761u;
        const qint64 n = std::min<qint64>(left, piece.size());
        f.write(piece.constData(), n);
        digest.update(piece.constData(), static_cast<std::size_t>(n));
        left -= n;
    }
    return QString::fromStdString(digest.final());
}

QString fileDigest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    kes::platform::Sha256 digest;
    while (!f.atEnd()) {
        const QByteArray piece = f.read(1 << 20);
        digest.update(piece.constData(), static_cast<std::size_t>(piece.size()));
    }
    return QString::fromStdString(digest.final());
}

QString partFiles(const QString& dir) {
    return QDir(dir).entryList({"*.part"}, QDir::Files | QDir::Hidden).join(',');
}

} // namespace

class KernelDownloadTest : public QObject {
    Q_OBJECT
    kes::test::DevService service_;
    QTemporaryDir downloads_;
    QTemporaryDir components_;

    QString served(const char* name) const { return downloads_.filePath(name); }
    QString placed(const char* name) const { return components_.filePath(name); }

  private slots:
    void initTestCase() {
        qunsetenv("LOCALAPPDATA");
        kes::test::DevService::Options options;
        options.downloadsDir = downloads_.path();
        QVERIFY2(service_.start({}, options), qPrintable(service_.lastError()));
    }

    void init() {
        Kernel::forgetDirectory();
        QVERIFY(service_.reset());
        QDir(components_.path()).removeRecursively();
        QDir().mkpath(components_.path());
        QFile::remove(served("wireguard.exe"));
        QFile::remove(served("sing-box.exe"));
    }

    void tunnelDownload_data() {
        QTest::addColumn<qint64>("size");      // -1: nothing served
        QTest::addColumn<QString>("expected"); // "right", "wrong" or "upper" digest
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("message"); // empty: placed; ending in '*': a prefix
        using J = QJsonObject;
        const QString incomplete = "隧道组件下载不完整，请重试";
        const QString mismatch = "隧道组件校验失败，请重试";
        const QString timeout = "隧道组件下载超时，请检查网络后重试";
        QTest::newRow("whole and verified") << 8'000'000LL << "right" << J{} << "";
        QTest::newRow("one byte short of the minimum, length declared")
            << 7'999'999LL << "right" << J{} << incomplete;
        QTest::newRow("wrong digest") << 8'000'000LL << "wrong" << J{} << mismatch;
        QTest::newRow("expected digest in upper case") << 8'000'000LL << "upper" << J{} << mismatch;
        QTest::newRow("not published")
            << -1LL << "right" << J{} << "隧道组件下载失败（HTTP 404），请稍后重试";
        QTest::newRow("server error")
            << 8'000'000LL << "right" << J{{"status", 503}} << "隧道组件下载失败（HTTP 503），请稍后重试";
        // the response limit is 60 s, 600 ms at the test scale
        QTest::newRow("no response in time") << 8'000'000LL << "right" << J{{"delay_ms", 900}} << timeout;
        // the silence limit is 300 s, 3 s at the test scale
        QTest::newRow("falls silent mid-body")
            << 8'000'000LL << "right" << J{{"mode", "stall_at"}, {"cut_at", 1'000'000}} << timeout;
        QTest::newRow("a pause shorter than the silence limit")
            << 8'000'000LL << "right" << J{{"pause_ms", 1500}} << "";
        QTest::newRow("connection cut mid-body")
            << 8'000'000LL << "right" << J{{"mode", "cut_at"}, {"cut_at", 3'000'000}}
            << "隧道组件准备失败：连接被中断";
        QTest::newRow("half of the declared length")
            << 8'000'000LL << "right" << J{{"mode", "truncate"}} << "隧道组件准备失败：连接被中断";
        QTest::newRow("no length, more than the minimum")
            << 9'000'000LL << "right" << J{{"mode", "no_length"}} << "";
        QTest::newRow("no length, short") << 7'999'999LL << "right" << J{{"mode", "no_length"}} << incomplete;
        QTest::newRow("not a file at all") << 8'000'000LL << "right" << J{{"mode", "nonjson"}} << incomplete;
    }
    void tunnelDownload() {
        QFETCH(qint64, size);
        QFETCH(QString, expected);
        QFETCH(QJsonObject, fault);
        QFETCH(QString, message);
        QString digest = size >= 0 ? writeBody(served("wireguard.exe"), size) : QString(64, u'0');
        if (expected == "wrong")
            digest = QString(digest).replace(0, 1, digest[0] == u'0' ? "1" : "0");
        if (expected == "upper")
            digest = digest.toUpper();
        qputenv("KES_WIREGUARD_SHA256", digest.toLatin1());
        if (!fault.isEmpty())
            QVERIFY(service_.fault("/downloads/wireguard.exe", fault));
        // an earlier interrupted attempt left a partial file behind
        QFile stale(placed("wireguard.exe.part"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write(QByteArray(12345, 'x'));
        stale.close();

        Host host(this);
        host.answer("kernelReady", Answer::success(Value(false)));
        host.answer("kernelDir", Answer::success(Value(components_.path().toStdString())));
        QList<double> progress;
        const QString failure =
            QCoro::waitFor(kernelFailure(Kernel::ensure([&](double p) { progress << p; })));

        if (message.endsWith(u'*'))
            QVERIFY2(failure.startsWith(message.chopped(1)) && failure.size() > message.size(),
                     qPrintable(failure));
        else
            QCOMPARE(failure, message);
        QCOMPARE(partFiles(components_.path()), QString());
        for (qsizetype i = 0; i < progress.size(); ++i) {
            QVERIFY(progress[i] > 0.0 && progress[i] <= 1.0);
            if (i > 0)
                QVERIFY(progress[i] >= progress[i - 1]);
        }
        if (!message.isEmpty()) {
            QVERIFY(!QFile::exists(placed("wireguard.exe")));
            return;
        }
        QCOMPARE(fileDigest(placed("wireguard.exe")), digest);
        QVERIFY(QFileInfo(placed("wireguard.exe")).isExecutable());
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last(), 1.0);
        if (fault.value("mode") == "no_length") {
            // measured against the minimum size: the bar moves while the body comes, and it
            // never passes full (checked above). How many news reach the bar past the minimum
            // depends on how the transfer thread's news are folded together, so not counted.
            QVERIFY(progress.size() > 1);
            QVERIFY(progress.first() > 0.0 && progress.first() < 1.0);
        }
        // once there, the component is ready without the host's help
        QVERIFY(QCoro::waitFor(Kernel::ready()));
    }

    void fallbackProxyAtItsRealSize() {
        const QString digest = writeBody(served("sing-box.exe"), 80'000'000);
        Host host(this);
        host.answer("singboxReady", Answer::success(Value(false)));
        host.answer("kernelDir", Answer::success(Value(components_.path().toStdString())));

        qputenv("KES_SINGBOX_SHA256", QByteArray(64, 'a'));
        QCOMPARE(QCoro::waitFor(kernelFailure(Kernel::ensureSingbox({}))),
                 QStringLiteral("备用通道组件校验失败，请重试"));
        QVERIFY(!QFile::exists(placed("sing-box.exe")));

        qputenv("KES_SINGBOX_SHA256", digest.toLatin1());
        double last = 0;
        QCOMPARE(QCoro::waitFor(kernelFailure(Kernel::ensureSingbox([&](double p) { last = p; }))),
                 QString());
        QCOMPARE(last, 1.0);
        QCOMPARE(fileDigest(placed("sing-box.exe")), digest);
        QCOMPARE(partFiles(components_.path()), QString());

        QVERIFY(QFile::resize(served("sing-box.exe"), 79'999'999));
        QVERIFY(QFile::remove(placed("sing-box.exe")));
        QCOMPARE(QCoro::waitFor(kernelFailure(Kernel::ensureSingbox({}))),
                 QStringLiteral("备用通道组件下载不完整，请重试"));
    }

    // A genuine component in the folder needs no request; one that is not the expected build (a
    // program planted in the user-writable folder, a damaged file) is downloaded again, whatever
    // the host says.
    void presentFileIsTakenOnlyWhenGenuine() {
        const QString digest = writeBody(served("wireguard.exe"), 8'000'000);
        qputenv("KES_WIREGUARD_SHA256", digest.toLatin1());
        for (const bool genuine : {true, false}) {
            QFile::remove(placed("wireguard.exe"));
            if (genuine)
                QVERIFY(QFile::copy(served("wireguard.exe"), placed("wireguard.exe")));
            else
                writeBody(placed("wireguard.exe"), 8'000'000 - 1); // another file altogether
            QVERIFY(service_.reset());
            for (const Answer& hostSays : {Answer::success(Value(false)), Answer::success(Value(true))}) {
                Host host(this);
                host.answer("kernelReady", hostSays);
                host.answer("kernelDir", Answer::success(Value(components_.path().toStdString())));
                QCOMPARE(QCoro::waitFor(Kernel::ready()), genuine);
            }
            Host host(this);
            host.answer("kernelReady", Answer::success(Value(false)));
            host.answer("kernelDir", Answer::success(Value(components_.path().toStdString())));
            QCOMPARE(QCoro::waitFor(kernelFailure(Kernel::ensure({}))), QString());
            QCOMPARE(service_.requests("/downloads/wireguard.exe").size(), genuine ? 0 : 1);
            QCOMPARE(fileDigest(placed("wireguard.exe")), digest);
        }
    }

    void existingComponentSurvivesAFailedDownload() {
        const QString digest = writeBody(served("wireguard.exe"), 8'000'000);
        const QString target = placed("wireguard.exe");
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old build");
        old.close();
        kes::ComponentSpec component = kes::componentSpec(kes::ComponentKind::Tunnel);

        component.expectedSha256 = QString(64, u'f');
        QCOMPARE(QCoro::waitFor(kernelFailure(kes::downloadComponent(component, {}, target))),
                 QStringLiteral("隧道组件校验失败，请重试"));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old build"));
        old.close();

        // a good download replaces it in one step
        component.expectedSha256 = digest;
        QCOMPARE(QCoro::waitFor(kernelFailure(kes::downloadComponent(component, {}, target))), QString());
        QCOMPARE(fileDigest(target), digest);
        QCOMPARE(partFiles(components_.path()), QString());
    }

    void oversizedBodyIsRefused_data() {
        QTest::addColumn<QJsonObject>("fault");
        QTest::newRow("declared length over the cap") << QJsonObject{};
        QTest::newRow("no length, body runs over the cap") << QJsonObject{{"mode", "no_length"}};
    }
    void oversizedBodyIsRefused() {
        QFETCH(QJsonObject, fault);
        const QString digest = writeBody(served("wireguard.exe"), 9'000'000);
        if (!fault.isEmpty())
            QVERIFY(service_.fault("/downloads/wireguard.exe", fault));
        kes::ComponentSpec component = kes::componentSpec(kes::ComponentKind::Tunnel);
        component.expectedSha256 = digest;
        component.maximumSize = 8'500'000;
        QList<double> progress;
        QCOMPARE(QCoro::waitFor(kernelFailure(kes::downloadComponent(
                     component, [&](double p) { progress << p; }, placed("wireguard.exe")))),
                 QStringLiteral("隧道组件校验失败，请重试"));
        QVERIFY(!QFile::exists(placed("wireguard.exe")));
        QCOMPARE(partFiles(components_.path()), QString());
        if (fault.isEmpty())
            QVERIFY(progress.isEmpty()); // refused before a byte of the body was written
    }

    // The dev build expects the padded fakes it builds, and the devservice serves them by default.
    void devBuildExpectsTheFakesItServes() {
        qunsetenv("KES_WIREGUARD_SHA256");
        qunsetenv("KES_SINGBOX_SHA256");
        const auto recorded = [](const char* name) {
            QFile f(QStringLiteral(KES_COMPONENTS_DIR "/") + name + ".sha256");
            return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().trimmed()) : QString();
        };
        QCOMPARE(kes::settings::wireguardSha256(), recorded("wireguard.exe"));
        QCOMPARE(kes::settings::singboxSha256(), recorded("sing-box.exe"));

        kes::test::DevService defaults; // its own downloads folder: the build's
        QVERIFY2(defaults.start(), qPrintable(defaults.lastError()));
        Host host(this);
        host.answer("kernelReady", Answer::success(Value(false)));
        host.answer("singboxReady", Answer::success(Value(false)));
        host.answer("kernelDir", Answer::success(Value(components_.path().toStdString())));
        QCOMPARE(QCoro::waitFor(kernelFailure(Kernel::ensure({}))), QString());
        QCOMPARE(QCoro::waitFor(kernelFailure(Kernel::ensureSingbox({}))), QString());
        QVERIFY(QFileInfo(placed("wireguard.exe")).isExecutable());
        QVERIFY(QFileInfo(placed("sing-box.exe")).isExecutable());
        qputenv("KES_SERVICE_ORIGIN", service_.origin().toUtf8());
    }

    void dialogFollowsTheDownload() {
        const QString digest = writeBody(served("wireguard.exe"), 8'000'000);
        qputenv("KES_WIREGUARD_SHA256", digest.toLatin1());
        QVERIFY(service_.fault("/downloads/wireguard.exe", QJsonObject{{"rate_bps", 40'000'000}}));
        Host host(this);
        host.answer("kernelReady", Answer::success(Value(false)));
        host.answer("kernelDir", Answer::success(Value(components_.path().toStdString())));
        kes::KernelProgress dialog;
        QStringList texts;
        QList<bool> openSeen;
        connect(&dialog, &kes::KernelProgress::textChanged, this, [&] { texts << dialog.text(); });
        connect(&dialog, &kes::KernelProgress::openChanged, this, [&] { openSeen << dialog.isOpen(); });

        QCOMPARE(QCoro::waitFor(kernelFailure(
                     kes::ensureWithProgress(kes::ComponentKind::Tunnel, &dialog, [] { return true; }))),
                 QString());
        QCOMPARE(openSeen, (QList<bool>{true, false}));
        QVERIFY2(texts.size() > 3, qPrintable(texts.join(' ')));
        QCOMPARE(texts.last(), QStringLiteral("100%"));
        QVERIFY(QFile::exists(placed("wireguard.exe")));
    }
};

QTEST_GUILESS_MAIN(KernelDownloadTest)
#include "kernel_download_test.moc"
