#include "tests/support/scripted_host.h"

#include "app/services/vpn_channel.h"
#include "channel/qt/qt_poster.h"
#include "common/time_scale.h"

#include <thread>

namespace kes::test {

ScriptedHost::ScriptedHost(QObject* replyContext)
    : messenger_(std::make_unique<InProcessMessenger>(qtPoster(replyContext))) {
    messenger_->setHandler(std::string(vpn::kChannel),
                           [this](const Bytes& m, ReplyFn r) { handle(m, std::move(r)); });
}

ScriptedHost::~ScriptedHost() {
    bindLibraryVpnChannel(nullptr); // no call may reach a messenger that is gone
    messenger_.reset();
}

void ScriptedHost::on(const std::string& method, std::vector<ScriptedReply> replies) {
    std::lock_guard lock(mu_);
    table_[method] = std::move(replies);
    next_[method] = 0;
}

void ScriptedHost::onCall(const std::string& method, Script fn) {
    std::lock_guard lock(mu_);
    if (fn)
        dynamic_[method] = std::move(fn);
    else
        dynamic_.erase(method);
}

void ScriptedHost::clear() {
    std::lock_guard lock(mu_);
    table_.clear();
    dynamic_.clear();
    next_.clear();
    calls_.clear();
}

void ScriptedHost::bindLibrary() {
    bindLibraryVpnChannel(messenger_.get());
}

void ScriptedHost::removeHandler() {
    messenger_->setHandler(std::string(vpn::kChannel), {});
}

std::vector<MethodCall> ScriptedHost::calls() const {
    std::lock_guard lock(mu_);
    return calls_;
}

std::vector<std::string> ScriptedHost::methods() const {
    std::vector<std::string> out;
    for (const MethodCall& c : calls())
        out.push_back(c.method);
    return out;
}

int ScriptedHost::count(const std::string& method) const {
    int n = 0;
    for (const MethodCall& c : calls())
        n += c.method == method;
    return n;
}

void ScriptedHost::handle(const Bytes& message, ReplyFn reply) {
    auto call = decodeCall(message);
    if (!call) {
        reply(encodeAnswer(Answer::error(std::string(vpn::code::kBadCall), "undecodable call")));
        return;
    }
    std::optional<ScriptedReply> chosen;
    Script fn;
    {
        std::lock_guard lock(mu_);
        calls_.push_back(*call);
        auto it = table_.find(call->method);
        if (auto d = dynamic_.find(call->method); d != dynamic_.end()) {
            fn = d->second;
        } else if (it != table_.end() && !it->second.empty()) {
            size_t& i = next_[call->method];
            chosen = it->second[std::min(i, it->second.size() - 1)];
            ++i;
        }
    }
    if (fn)
        chosen = fn(*call);
    if (!chosen) {
        reply(encodeAnswer(Answer::notImplemented()));
        return;
    }
    if (chosen->delay.count() > 0)
        std::this_thread::sleep_for(time::scaled(chosen->delay));
    reply(chosen->raw ? *chosen->raw : encodeAnswer(chosen->answer));
}

} // namespace kes::test
