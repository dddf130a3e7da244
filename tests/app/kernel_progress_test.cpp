// The component dialog's model, and the ensure-with-dialog flow around it.
#include "app/services/kernel.h"
#include "app/services/kernel_error.h"
#include "app/shell/ensure_component.h"
#include "app/shell/kernel_progress.h"
#include "tests/support/answering_host.h"
#include "tests/support/kernel_failure.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using kes::Answer;
using kes::ComponentKind;
using kes::KernelProgress;
using kes::Value;
using kes::test::kernelFailure;
using Host = kes::test::AnsweringHost;

class KernelProgressTest : public QObject {
    Q_OBJECT
    QTemporaryDir local_;

  private slots:
    void init() {
        kes::Kernel::forgetDirectory();
        QDir(local_.path()).removeRecursively();
        QDir().mkpath(local_.path());
        qputenv("LOCALAPPDATA", local_.path().toUtf8());
        qputenv("KES_SERVICE_ORIGIN", "https://127.0.0.1:9"); // refused at once
    }

    void fixedTexts() {
        KernelProgress p;
        QCOMPARE(p.title(), QStringLiteral("正在准备隧道组件"));
        QCOMPARE(p.note(), QStringLiteral("首次连接需下载约 9MB 隧道组件，仅此一次，完成后自动连接。"));
        QVERIFY(!p.isOpen());
    }

    void shownValue_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("indeterminate");
        QTest::addColumn<QString>("text");
        QTest::newRow("exactly zero") << 0.0 << 0.0 << true << "连接中…";
        QTest::newRow("just above zero") << 0.001 << 0.001 << false << "0%";
        QTest::newRow("42 percent") << 0.42 << 0.42 << false << "42%";
        QTest::newRow("rounded") << 0.426 << 0.426 << false << "43%";
        QTest::newRow("whole") << 1.0 << 1.0 << false << "100%";
        QTest::newRow("above one is clamped") << 1.7 << 1.0 << false << "100%";
        QTest::newRow("below zero is clamped") << -0.3 << 0.0 << true << "连接中…";
        QTest::newRow("not a number") << std::nan("") << 0.0 << true << "连接中…";
    }
    void shownValue() {
        QFETCH(double, value);
        QFETCH(double, progress);
        QFETCH(bool, indeterminate);
        QFETCH(QString, text);
        KernelProgress p;
        p.setProgress(0.5);
        p.setProgress(value);
        QCOMPARE(p.progress(), progress);
        QCOMPARE(p.indeterminate(), indeterminate);
        QCOMPARE(p.text(), text);
    }

    void signalsOnlyOnChange() {
        KernelProgress p;
        QSignalSpy progress(&p, &KernelProgress::progressChanged);
        QSignalSpy text(&p, &KernelProgress::textChanged);
        p.setProgress(0.421);
        p.setProgress(0.422); // same percent: the text stays
        p.setProgress(0.422);
        QCOMPARE(progress.count(), 2);
        QCOMPARE(text.count(), 1);

        QSignalSpy open(&p, &KernelProgress::openChanged);
        p.begin(); // a new call starts over at zero
        QVERIFY(p.isOpen());
        QCOMPARE(p.progress(), 0.0);
        QCOMPARE(p.text(), QStringLiteral("连接中…"));
        p.end();
        p.end();
        QCOMPARE(open.count(), 2);
    }

    void readyComponentOpensNoDialog() {
        Host host(this);
        host.answer("kernelReady", Answer::success(Value(true)));
        KernelProgress p;
        QSignalSpy open(&p, &KernelProgress::openChanged);
        QCOMPARE(QCoro::waitFor(
                     kernelFailure(kes::ensureWithProgress(ComponentKind::Tunnel, &p, [] { return true; }))),
                 QString());
        QCOMPARE(open.count(), 0);
    }

    void goneFrameOpensNoDialogAndFetchesNothing() {
        Host host(this);
        KernelProgress p;
        QSignalSpy open(&p, &KernelProgress::openChanged);
        QCOMPARE(QCoro::waitFor(kernelFailure(
                     kes::ensureWithProgress(ComponentKind::FallbackProxy, &p, [] { return false; }))),
                 QString());
        QCOMPARE(open.count(), 0);
        QCOMPARE(host.called(), QStringList{"singboxReady"} + QStringList{"kernelDir"});
    }

    void failureClosesTheDialogBeforeItPassesOn() {
        Host host(this);
        KernelProgress p;
        QList<bool> openSeen;
        connect(&p, &KernelProgress::openChanged, this, [&] { openSeen << p.isOpen(); });
        const QString message = QCoro::waitFor(
            kernelFailure(kes::ensureWithProgress(ComponentKind::Tunnel, &p, [] { return true; })));
        QVERIFY2(message.startsWith("隧道组件准备失败："), qPrintable(message));
        QCOMPARE(openSeen, (QList<bool>{true, false}));
    }

    void noDirectoryFailsWithNoDialogLeftOpen() {
        Host host(this);
        qunsetenv("LOCALAPPDATA");
        KernelProgress p;
        const QString message = QCoro::waitFor(
            kernelFailure(kes::ensureWithProgress(ComponentKind::Tunnel, &p, [] { return true; })));
        QCOMPARE(message, QStringLiteral("找不到可写的安装目录，请把软件解压到 D 盘或桌面后重试"));
        QVERIFY(!p.isOpen());
    }

    void sinkMayGoAwayMidway() {
        Host host(this);
        auto* p = new KernelProgress;
        auto task = kes::ensureWithProgress(ComponentKind::Tunnel, p, [] { return true; });
        delete p; // the frame went while the flow waited for the host
        QVERIFY(QCoro::waitFor(kernelFailure(std::move(task))).startsWith("隧道组件准备失败："));
    }
};

QTEST_GUILESS_MAIN(KernelProgressTest)
#include "kernel_progress_test.moc"
