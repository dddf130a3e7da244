#pragma once
// A stand-in for the host on "kestrel/vpn" that answers from a table: per method a list of
// replies (the last one repeats), each optionally late (product time, scaled). It records every
// call. Methods without an entry get the not-implemented answer, like an older host.
#include "channel/envelope.h"
#include "channel/in_process_messenger.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kes::test {

struct ScriptedReply {
    Answer answer = Answer::success(Value(true));
    std::chrono::milliseconds delay{0}; // product time; the handler blocks this long (scaled)
    std::optional<Bytes> raw;           // sent instead of the encoded answer

    static ScriptedReply value(Value v, std::chrono::milliseconds delay = {}) {
        return {Answer::success(std::move(v)), delay, {}};
    }
    static ScriptedReply error(std::string code, std::string message = {}) {
        return {Answer::error(std::move(code), std::move(message)), {}, {}};
    }
    static ScriptedReply notImplemented() { return {Answer::notImplemented(), {}, {}}; }
    static ScriptedReply bytes(Bytes b) { return {Answer::notImplemented(), {}, std::move(b)}; }
};

class ScriptedHost {
  public:
    explicit ScriptedHost(QObject* replyContext);
    ~ScriptedHost();

    void on(const std::string& method, std::vector<ScriptedReply> replies);
    void on(const std::string& method, ScriptedReply reply) {
        on(method, std::vector<ScriptedReply>{std::move(reply)});
    }
    // Computed per call, on the host's thread (it may read calls(), which already holds this one).
    // An empty function goes back to the table.
    using Script = std::function<ScriptedReply(const MethodCall&)>;
    void onCall(const std::string& method, Script fn);
    void clear();

    // Binds this host as the library's "kestrel/vpn" (or removes the handler: no host at all).
    void bindLibrary();
    void removeHandler();

    std::vector<MethodCall> calls() const;
    std::vector<std::string> methods() const;
    int count(const std::string& method) const;

    BinaryMessenger& messenger() { return *messenger_; }

  private:
    void handle(const Bytes& message, ReplyFn reply);

    mutable std::mutex mu_;
    std::map<std::string, std::vector<ScriptedReply>> table_;
    std::map<std::string, size_t> next_;
    std::map<std::string, Script> dynamic_;
    std::vector<MethodCall> calls_;
    std::unique_ptr<InProcessMessenger> messenger_;
};

} // namespace kes::test
