#include "app/screens/update_dialog_controller.h"
#include "app/services/updates/update_error.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <stdexcept>

using kes::UpdateDialogController;
using kes::UpdateInfo;
using Phase = UpdateDialogController::Phase;

// Holds a fake operation until the test lets it go.
class Gate : public QObject {
    Q_OBJECT
  public:
    bool opened = false;
    void release() {
        opened = true;
        emit go();
    }
    QCoro::Task<void> wait() {
        if (!opened)
            co_await qCoro(this, &Gate::go);
    }
  signals:
    void go();
};

namespace {

struct Script {
    std::optional<UpdateInfo> found;
    // progress calls made at once by the fake download, then it waits for the gate
    QList<QPair<qint64, qint64>> progress;
    Gate downloadGate;
    enum class End { File, UpdateError, OtherError } end = End::File;
    QString error;
    bool installReturns = true;
    int checks = 0;
    int installs = 0;
    kes::update::ProgressFn lateProgress;
};

kes::update::Operations operationsFor(Script& s) {
    kes::update::Operations ops;
    ops.check = [&s]() -> QCoro::Task<std::optional<UpdateInfo>> {
        ++s.checks;
        co_await QCoro::sleepFor(std::chrono::milliseconds(0)); // answers on a later turn of the loop
        co_return s.found;
    };
    ops.download = [&s](UpdateInfo, kes::update::ProgressFn onProgress) -> QCoro::Task<QString> {
        for (const auto& p : s.progress)
            onProgress(p.first, p.second);
        s.lateProgress = onProgress;
        co_await s.downloadGate.wait();
        if (s.end == Script::End::UpdateError)
            throw kes::UpdateError(s.error);
        if (s.end == Script::End::OtherError)
            throw std::runtime_error(s.error.toStdString());
        co_return QStringLiteral("/tmp/Kestrel-1.3.0.exe");
    };
    ops.install = [&s](QString) -> QCoro::Task<void> {
        ++s.installs;
        if (!s.installReturns)
            throw std::runtime_error("powershell: not found");
        co_return;
    };
    return ops;
}

UpdateInfo info(qint64 size) {
    return UpdateInfo{
        QStringLiteral("1.3.0"), QStringLiteral("https://h/p.exe"), size, QStringLiteral("ab"), {}, false};
}

// Lets the fake coroutines run.
void settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// A test that looked at a download in progress lets it end: a coroutine still waiting at the
// gate when the test is over would never be resumed or freed.
void finishDownload(Script& s) {
    s.downloadGate.release();
    settle();
}

} // namespace

class UpdateDialogControllerTest : public QObject {
    Q_OBJECT
  private:
    qint64 now_ = 1000;
    std::unique_ptr<UpdateDialogController> make(Script& s) {
        return std::make_unique<UpdateDialogController>(operationsFor(s), QStringLiteral("1.2.31"),
                                                        [this] { return now_; });
    }

  private slots:
    void init() { now_ = 1000; }

    void checkingThenLatest() {
        Script s;
        auto c = make(s);
        QCOMPARE(c->phase(), Phase::Checking);
        c->check();
        QCOMPARE(c->phase(), Phase::Checking);
        QCOMPARE(c->title(), QStringLiteral("检查更新"));
        QCOMPARE(c->body(), QStringLiteral("正在检查更新…"));
        QVERIFY(c->busy());
        QVERIFY(!c->closable());
        QCOMPARE(c->primaryText(), QString());
        settle();
        QCOMPARE(c->phase(), Phase::Latest);
        QCOMPARE(c->title(), QStringLiteral("已是最新版本"));
        QCOMPARE(c->body(), QStringLiteral("当前版本 v1.2.31，已是最新版本。"));
        QCOMPARE(c->primaryText(), QStringLiteral("知道了"));
        QCOMPARE(c->secondaryText(), QString());
        QSignalSpy closing(c.get(), &UpdateDialogController::closeRequested);
        c->primary();
        QCOMPARE(closing.count(), 1);
    }

    void readyTexts_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("detail");
        QTest::newRow("announced size")
            << qint64(31457280) << QStringLiteral("安装包 30.0 MB，下载完成后自动安装，无需卸载旧版。");
        QTest::newRow("no size") << qint64(0) << QStringLiteral("下载完成后自动安装，无需卸载旧版。");
    }
    void readyTexts() {
        QFETCH(qint64, size);
        QFETCH(QString, detail);
        Script s;
        s.found = info(size);
        auto c = make(s);
        c->check();
        settle();
        QCOMPARE(c->phase(), Phase::Ready);
        QCOMPARE(c->title(), QStringLiteral("发现新版本 v1.3.0"));
        QCOMPARE(c->body(), QStringLiteral("当前 v1.2.31 → 最新 v1.3.0"));
        QCOMPARE(c->detail(), detail);
        QCOMPARE(c->secondaryText(), QStringLiteral("稍后"));
        QCOMPARE(c->primaryText(), QStringLiteral("立即更新"));
        QVERIFY(c->closable());
    }

    void progressLine_data() {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<QString>("line");
        QTest::newRow("example") << qint64(12897485) << qint64(30513561) << qint64(8200)
                                 << QStringLiteral("42% · 12.3 MB / 29.1 MB · 1.5 MB/s");
        QTest::newRow("1464.84 KB/s shows in MB") << qint64(1500000) << qint64(3000000) << qint64(1000)
                                                  << QStringLiteral("50% · 1.4 MB / 2.9 MB · 1.4 MB/s");
        QTest::newRow("KB/s without decimals") << qint64(500000) << qint64(1000000) << qint64(1000)
                                               << QStringLiteral("50% · 0.5 MB / 1.0 MB · 488 KB/s");
        QTest::newRow("no size: full bar, 0.0 MB total")
            << qint64(524288) << qint64(0) << qint64(100) << QStringLiteral("100% · 0.5 MB / 0.0 MB");
        QTest::newRow("first 600 ms without speed")
            << qint64(5000000) << qint64(10000000) << qint64(599) << QStringLiteral("50% · 4.8 MB / 9.5 MB");
        QTest::newRow("at 600 ms with speed") << qint64(614400) << qint64(1228800) << qint64(600)
                                              << QStringLiteral("50% · 0.6 MB / 1.2 MB · 1000 KB/s");
        QTest::newRow("more than announced stays at 100%")
            << qint64(2097152) << qint64(1048576) << qint64(0) << QStringLiteral("100% · 2.0 MB / 1.0 MB");
    }
    void progressLine() {
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(qint64, elapsed);
        QFETCH(QString, line);
        Script s;
        s.found = info(total);
        s.progress = {{received, total}};
        auto c = make(s);
        c->check();
        settle();
        c->startUpdate();
        QCOMPARE(c->phase(), Phase::Downloading);
        now_ += elapsed;
        QCOMPARE(c->progressText(), line);
        QCOMPARE(c->body(), line);
        QCOMPARE(c->title(), QStringLiteral("正在下载更新"));
        QCOMPARE(c->detail(), QStringLiteral("下载过程中请不要关闭应用，中断后需要重新开始。"));
        QVERIFY(c->showsProgress());
        QVERIFY(!c->closable());
        QCOMPARE(c->primaryText(), QString());
        QCOMPARE(c->secondaryText(), QString());
        finishDownload(s);
    }

    void totalComesFromTheResponseWhenNotAnnounced() {
        Script s;
        s.found = info(0);
        s.progress = {{100, 0}, {200, 4096}, {300, 0}};
        auto c = make(s);
        c->check();
        settle();
        c->startUpdate();
        QCOMPARE(c->received(), qint64(300));
        QCOMPARE(c->total(), qint64(4096)); // a later 0 does not wipe it
        finishDownload(s);
    }

    void downloadThenInstallThenLaunched() {
        Script s;
        s.found = info(10);
        auto c = make(s);
        c->check();
        settle();
        c->primary(); // 立即更新
        QCOMPARE(c->phase(), Phase::Downloading);
        s.downloadGate.release();
        settle();
        QCOMPARE(s.installs, 1);
        QCOMPARE(c->phase(), Phase::Launched);
        QCOMPARE(c->title(), QStringLiteral("即将完成"));
        QCOMPARE(c->body(), QStringLiteral("安装程序已启动，应用即将自动关闭并完成更新。"));
        QCOMPARE(c->primaryText(), QStringLiteral("知道了"));
    }

    void failures_data() {
        QTest::addColumn<int>("end");
        QTest::addColumn<bool>("installFails");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("shown");
        const QString interrupted = QStringLiteral("下载中断：已收到 40.0/50.0 MB（连接被中断），请重试");
        QTest::newRow("update error shown as is")
            << int(Script::End::UpdateError) << false << interrupted << interrupted;
        QTest::newRow("other error prefixed")
            << int(Script::End::OtherError) << false << QStringLiteral("disk gone")
            << QStringLiteral("更新失败：disk gone");
        QTest::newRow("install cannot start") << int(Script::End::File) << true << QString()
                                              << QStringLiteral("更新失败：powershell: not found");
    }
    void failures() {
        QFETCH(int, end);
        QFETCH(bool, installFails);
        QFETCH(QString, error);
        QFETCH(QString, shown);
        Script s;
        s.found = info(10);
        s.end = static_cast<Script::End>(end);
        s.error = error;
        s.installReturns = !installFails;
        auto c = make(s);
        c->check();
        settle();
        c->startUpdate();
        s.downloadGate.release();
        settle();
        QCOMPARE(c->phase(), Phase::Failed);
        QCOMPARE(c->title(), QStringLiteral("更新未完成"));
        QCOMPARE(c->body(), shown);
        QVERIFY(c->bodyIsError());
        QCOMPARE(c->secondaryText(), QStringLiteral("关闭"));
        QCOMPARE(c->primaryText(), QStringLiteral("重试"));
        c->primary(); // 重试 checks again, not straight to the download
        QCOMPARE(c->phase(), Phase::Checking);
        settle();
        QCOMPARE(s.checks, 2);
        QCOMPARE(c->phase(), Phase::Ready);
    }

    void closedDuringDownloadIgnoresTheRest() {
        Script s;
        s.found = info(1000);
        auto c = make(s);
        c->check();
        settle();
        c->startUpdate();
        c->close();
        QSignalSpy changes(c.get(), &UpdateDialogController::changed);
        s.lateProgress(500, 1000);
        s.downloadGate.release();
        settle();
        QCOMPARE(changes.count(), 0);
        QCOMPARE(c->phase(), Phase::Downloading);
        QCOMPARE(c->received(), qint64(0));
        QCOMPARE(s.installs, 0);
    }

    void destroyedDuringDownloadIsHarmless() {
        Script s;
        s.found = info(1000);
        auto c = make(s);
        c->check();
        settle();
        c->startUpdate();
        c.reset();
        s.lateProgress(500, 1000);
        s.downloadGate.release();
        settle();
        QCOMPARE(s.installs, 0);
    }

    void startUpdateWithoutInfoDoesNothing() {
        Script s;
        auto c = make(s);
        c->check();
        settle();
        c->startUpdate();
        QCOMPARE(c->phase(), Phase::Latest);
    }

    // Each text built around a value, whole, byte for byte.
    void builtTexts_data() {
        QTest::addColumn<QString>("built");
        QTest::addColumn<QString>("whole");
        QTest::newRow("latest") << UpdateDialogController::latestText("1.2.31")
                                << QStringLiteral("当前版本 v1.2.31，已是最新版本。");
        QTest::newRow("versions") << UpdateDialogController::versionLine("1.2.31", "1.10.0")
                                  << QStringLiteral("当前 v1.2.31 → 最新 v1.10.0");
        QTest::newRow("package with size")
            << UpdateDialogController::packageNote(12897485)
            << QStringLiteral("安装包 12.3 MB，下载完成后自动安装，无需卸载旧版。");
        QTest::newRow("one byte is a size")
            << UpdateDialogController::packageNote(1)
            << QStringLiteral("安装包 0.0 MB，下载完成后自动安装，无需卸载旧版。");
        QTest::newRow("no size") << UpdateDialogController::packageNote(0)
                                 << QStringLiteral("下载完成后自动安装，无需卸载旧版。");
        QTest::newRow("a negative size is none") << UpdateDialogController::packageNote(-5)
                                                 << QStringLiteral("下载完成后自动安装，无需卸载旧版。");
    }
    void builtTexts() {
        QFETCH(QString, built);
        QFETCH(QString, whole);
        QCOMPARE(built.toUtf8(), whole.toUtf8());
    }

    void mbText() {
        QCOMPARE(UpdateDialogController::mb(12897485), QStringLiteral("12.3 MB"));
        QCOMPARE(UpdateDialogController::mb(0), QStringLiteral("0.0 MB"));
    }
};

QTEST_GUILESS_MAIN(UpdateDialogControllerTest)
#include "update_dialog_controller_test.moc"
