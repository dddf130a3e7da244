// Component directory and readiness, against a scripted host on the channel.
#include "common/digest.h"
#include "app/services/kernel.h"
#include "app/services/kernel_error.h"
#include "tests/support/answering_host.h"
#include "tests/support/kernel_failure.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using kes::Answer;
using kes::Kernel;
using kes::Value;
using kes::test::kernelFailure;
using Host = kes::test::AnsweringHost;

Q_DECLARE_METATYPE(Answer)

namespace {

void touch(const QString& path) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

} // namespace

class KernelTest : public QObject {
    Q_OBJECT
    QTemporaryDir local_;
    QString fallback() const { return local_.path() + QDir::separator() + "Kestrel"; }

  private slots:
    void init() {
        Kernel::forgetDirectory();
        QDir(fallback()).removeRecursively();
        qputenv("LOCALAPPDATA", local_.path().toUtf8());
        // Nothing listens here: any download attempt fails fast and shows up in the message.
        qputenv("KES_SERVICE_ORIGIN", "https://127.0.0.1:9");
    }

    void directoryFromHostOrFallback_data() {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("expected"); // "<fallback>" for the LOCALAPPDATA folder

        QTest::newRow("host text, kept untrimmed") << Answer::success(Value(" /srv/kes ")) << " /srv/kes ";
        QTest::newRow("spaces only") << Answer::success(Value("  \t ")) << "<fallback>";
        QTest::newRow("empty text") << Answer::success(Value("")) << "<fallback>";
        QTest::newRow("not a text") << Answer::success(Value(std::int32_t(7))) << "<fallback>";
        QTest::newRow("absent") << Answer::success(Value()) << "<fallback>";
        QTest::newRow("host error") << Answer::error("io", "broken") << "<fallback>";
        QTest::newRow("no handler") << Answer::notImplemented() << "<fallback>";
    }
    void directoryFromHostOrFallback() {
        QFETCH(Answer, answer);
        QFETCH(QString, expected);
        if (expected == "<fallback>")
            expected = fallback();
        Host host(this);
        host.answer("kernelDir", answer);

        QCOMPARE(QCoro::waitFor(Kernel::dir()).value_or("<nothing>"), expected);
        if (expected == fallback())
            QVERIFY(QFileInfo(fallback()).isDir());
        // Found once, kept for the process: the host is not asked again.
        QCOMPARE(QCoro::waitFor(Kernel::dir()).value_or("<nothing>"), expected);
        QCOMPARE(host.called(), QStringList{"kernelDir"});
    }

    void noDirectoryIsNotCached() {
        Host host(this);
        host.answer("kernelDir", Answer::success(Value(" ")));
        qunsetenv("LOCALAPPDATA");
        QCOMPARE(QCoro::waitFor(Kernel::dir()), std::nullopt);
        qputenv("LOCALAPPDATA", "");
        QCOMPARE(QCoro::waitFor(Kernel::dir()), std::nullopt);
        QCOMPARE(host.called().size(), 2);

        host.answer("kernelDir", Answer::success(Value("/later")));
        QCOMPARE(QCoro::waitFor(Kernel::dir()), std::optional<QString>("/later"));
    }

    void uncreatableFallbackIsNoDirectory() {
        Host host(this);
        touch(local_.path() + "/file");
        qputenv("LOCALAPPDATA", (local_.path() + "/file").toUtf8()); // a file cannot hold a folder
        QCOMPARE(QCoro::waitFor(Kernel::dir()), std::nullopt);
    }

    void noDirectoryFailsEnsure() {
        Host host(this);
        qunsetenv("LOCALAPPDATA");
        const QString expected = "找不到可写的安装目录，请把软件解压到 D 盘或桌面后重试";
        QCOMPARE(QCoro::waitFor(kernelFailure(Kernel::ensure({}))), expected);
        QCOMPARE(QCoro::waitFor(kernelFailure(Kernel::ensureSingbox({}))), expected);
    }

    void readiness_data() {
        QTest::addColumn<bool>("singbox");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QByteArray>("file"); // its content in the component folder; none when null
        QTest::addColumn<bool>("ready");

        for (bool singbox : {false, true}) {
            const char* who = singbox ? "sing-box" : "wireguard";
            auto row = [&](const char* name) -> QTestData& {
                return QTest::addRow("%s: %s", who, name) << singbox;
            };
            const QByteArray none, genuine("x"), planted("#!/bin/sh\n");
            // found beside the program, which an elevated installer placed
            row("host says true, no file") << Answer::success(Value(true)) << none << true;
            row("host says false, file there") << Answer::success(Value(false)) << genuine << true;
            row("host says false, no file") << Answer::success(Value(false)) << none << false;
            row("host error, file there") << Answer::error("x", "y") << genuine << true;
            row("no handler, no file") << Answer::notImplemented() << none << false;
            row("text \"true\" is not true") << Answer::success(Value("true")) << none << false;
            // the folder is writable by any program the user runs: only the expected build counts
            row("host says true, file replaced") << Answer::success(Value(true)) << planted << false;
            row("host says false, file replaced") << Answer::success(Value(false)) << planted << false;
        }
    }
    void readiness() {
        QFETCH(bool, singbox);
        QFETCH(Answer, answer);
        QFETCH(QByteArray, file);
        QFETCH(bool, ready);
        // the expected build is the file "x"
        const QByteArray expected = QByteArray::fromStdString(kes::platform::Sha256::of("x"));
        qputenv(singbox ? "KES_SINGBOX_SHA256" : "KES_WIREGUARD_SHA256", expected);
        Host host(this);
        host.answer(singbox ? "singboxReady" : "kernelReady", answer);
        QDir().mkpath(fallback());
        const QString path = fallback() + QDir::separator() + (singbox ? "sing-box.exe" : "wireguard.exe");
        if (!file.isNull()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(file) == file.size());
        }

        QCOMPARE(QCoro::waitFor(singbox ? Kernel::singboxReady() : Kernel::ready()), ready);
        // A ready component is not fetched again: ensure completes without touching the network.
        if (ready)
            QCOMPARE(QCoro::waitFor(kernelFailure(singbox ? Kernel::ensureSingbox({}) : Kernel::ensure({}))),
                     QString());
    }

    void folderWithTheComponentNameIsNotAComponent() {
        Host host(this);
        QDir().mkpath(fallback() + "/wireguard.exe");
        QVERIFY(!QCoro::waitFor(Kernel::ready()));
    }

    void refusedConnectionIsAPreparationFailure() {
        Host host(this);
        const QString message = QCoro::waitFor(kernelFailure(Kernel::ensure({})));
        QCOMPARE(message, QStringLiteral("隧道组件准备失败：无法连接服务器"));
        QVERIFY(!QFile::exists(fallback() + "/wireguard.exe.part"));
        QVERIFY(!QFile::exists(fallback() + "/wireguard.exe"));

        const QString fallbackMessage = QCoro::waitFor(kernelFailure(Kernel::ensureSingbox({})));
        QCOMPARE(fallbackMessage, QStringLiteral("备用通道组件准备失败：无法连接服务器"));
    }
};

QTEST_GUILESS_MAIN(KernelTest)
#include "kernel_test.moc"
