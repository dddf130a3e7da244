#include "app/services/method_channel.h"
#include "channel/qt/qt_poster.h"

#include <QCoroTask>
#include <QTest>
#include <QThread>
#include <atomic>

using namespace std::chrono_literals;

class MethodChannelTest : public QObject {
    Q_OBJECT
  private slots:
    void answersArriveOnCallerThread() {
        kes::InProcessMessenger messenger(kes::qtPoster(this));
        messenger.setHandler("kestrel/vpn", [](const kes::Bytes& msg, kes::ReplyFn reply) {
            auto call = kes::decodeCall(msg);
            reply(kes::encodeAnswer(
                kes::Answer::success(kes::Value(call->method == "status" ? "connected" : "?"))));
        });
        kes::MethodChannel channel(&messenger, "kestrel/vpn");
        QThread* uiThread = QThread::currentThread();
        auto answer = QCoro::waitFor(channel.invoke("status"));
        QCOMPARE(QThread::currentThread(), uiThread);
        QVERIFY(answer && answer->isSuccess());
        QCOMPARE(QString::fromStdString(*answer->value.asText()), QStringLiteral("connected"));
    }

    void timeLimitDropsLateAnswer() {
        kes::InProcessMessenger messenger(kes::qtPoster(this));
        std::atomic<bool> release{false};
        messenger.setHandler("slow", [&](const kes::Bytes&, kes::ReplyFn reply) {
            while (!release)
                QThread::msleep(1);
            reply(kes::encodeAnswer(kes::Answer::success(kes::Value(true))));
        });
        kes::MethodChannel channel(&messenger, "slow");
        auto answer = QCoro::waitFor(channel.invoke("connect", {}, 30s)); // 0.3 s at the test scale
        QVERIFY(!answer);
        release = true;
        QTest::qWait(20); // the late reply lands and is dropped without harm
    }

    void missingHandlerIsNotImplemented() {
        kes::InProcessMessenger messenger(kes::qtPoster(this));
        kes::MethodChannel channel(&messenger, "kestrel/vpn");
        auto answer = QCoro::waitFor(channel.invoke("connect"));
        QVERIFY(answer && answer->isNotImplemented());
    }

    void undecodableReplyIsAnError() {
        kes::InProcessMessenger messenger(kes::qtPoster(this));
        messenger.setHandler("bad", [](const kes::Bytes&, kes::ReplyFn reply) { reply(kes::Bytes{9, 9}); });
        kes::MethodChannel channel(&messenger, "bad");
        auto answer = QCoro::waitFor(channel.invoke("status"));
        QVERIFY(answer && answer->isError());
    }
};

QTEST_GUILESS_MAIN(MethodChannelTest)
#include "method_channel_test.moc"
