#include "app/services/method_channel.h"

#include "common/time_scale.h"

#include <QCoroSignal>
#include <QObject>
#include <memory>

namespace kes {

namespace {
class PendingReply : public QObject {
    Q_OBJECT
public:
    std::optional<Answer> answer;
    void deliver(const Bytes& bytes) {
        auto decoded = decodeAnswer(bytes);
        answer = decoded ? std::move(*decoded) : Answer::error("decode_error", {});
        emit done();
    }
signals:
    void done();
};
} // namespace

QCoro::Task<std::optional<Answer>> MethodChannel::invoke(std::string method, Value args,
                                                         std::optional<std::chrono::milliseconds> limit) {
    auto pending = std::make_shared<PendingReply>();
    if (!messenger_)
        co_return Answer::notImplemented();
    messenger_->send(name_, encodeCall({std::move(method), std::move(args)}),
                     [pending](Bytes reply) { pending->deliver(reply); });
    if (!pending->answer) {
        if (limit) {
            auto waitMs = std::chrono::milliseconds(time::scaledMs(*limit));
            co_await qCoro(pending.get(), &PendingReply::done, waitMs);
        } else {
            co_await qCoro(pending.get(), &PendingReply::done);
        }
    }
    co_return pending->answer;
}

} // namespace kes

#include "method_channel.moc"
