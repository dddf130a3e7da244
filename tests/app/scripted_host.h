#pragma once
// A stand-in host for the "kestrel/vpn" channel that answers from a table, recording every
// method called. Methods without an entry get the not-implemented answer.
#include "app/services/qt_poster.h"
#include "app/services/vpn_channel.h"
#include "channel/envelope.h"
#include "channel/in_process_messenger.h"

#include <QStringList>
#include <map>
#include <mutex>

namespace kes::test {

class ScriptedHost {
public:
    explicit ScriptedHost(QObject* context) : messenger_(qtPoster(context)) {
        messenger_.setHandler(kVpnChannelName, [this](const Bytes& message, ReplyFn reply) {
            auto call = decodeCall(message);
            std::lock_guard lock(mu_);
            if (!call) {
                reply(encodeAnswer(Answer::error("bad_call", "undecodable")));
                return;
            }
            calls_ << QString::fromStdString(call->method);
            auto it = answers_.find(call->method);
            reply(encodeAnswer(it == answers_.end() ? Answer::notImplemented() : it->second));
        });
        bindVpnChannel(&messenger_);
    }
    ~ScriptedHost() { bindVpnChannel(nullptr); }
    ScriptedHost(const ScriptedHost&) = delete;
    ScriptedHost& operator=(const ScriptedHost&) = delete;

    void answer(const std::string& method, Answer a) {
        std::lock_guard lock(mu_);
        answers_[method] = std::move(a);
    }
    QStringList calls() const {
        std::lock_guard lock(mu_);
        return calls_;
    }

private:
    mutable std::mutex mu_;
    std::map<std::string, Answer> answers_;
    QStringList calls_;
    InProcessMessenger messenger_; // last: its thread stops before the table goes
};

} // namespace kes::test
