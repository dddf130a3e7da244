#include "channel/vpn_contract.h"

namespace kes::vpn {

std::optional<Method> methodNamed(std::string_view name) {
    for (Method m : kMethods)
        if (methodName(m) == name)
            return m;
    return std::nullopt;
}

namespace call {

namespace {
Call configured(Method m, std::string conf) {
    return {m, mapOf({{std::string(key::kConf), Value(std::move(conf))}})};
}
} // namespace

Call connect(std::string conf) {
    return configured(Method::Connect, std::move(conf));
}
Call connectSingbox(std::string conf) {
    return configured(Method::ConnectSingbox, std::move(conf));
}
Call connectProxy(std::string conf) {
    return configured(Method::ConnectProxy, std::move(conf));
}
Call setProxy(std::int32_t port) {
    return {Method::SetProxy, mapOf({{std::string(key::kPort), Value(port)}})};
}
Call setLogonStart(bool on) {
    return {Method::SetLogonStart, mapOf({{std::string(key::kOn), Value(on)}})};
}
Call plain(Method m) {
    return {m, Value()};
}
Call withConfiguration(Method m, std::string conf) {
    return takesConfiguration(m) ? configured(m, std::move(conf)) : plain(m);
}

} // namespace call

bool isTrue(const Answer& answer) {
    return answer.isSuccess() && answer.value.isTrue();
}
bool isTrue(const std::optional<Answer>& answer) {
    return answer && isTrue(*answer);
}

std::optional<std::string> textOf(const Answer& answer) {
    if (answer.isSuccess())
        if (const std::string* text = answer.value.asText())
            return *text;
    return std::nullopt;
}
std::optional<std::string> textOf(const std::optional<Answer>& answer) {
    return answer ? textOf(*answer) : std::nullopt;
}

Bytes encodeSystemChanged(SystemChange change) {
    return encodeCall(
        {std::string(event::kSystemChanged),
         mapOf({{std::string(event::kReasonKey), Value(std::string(systemChangeName(change)))}})});
}

std::optional<SystemChange> decodeSystemChanged(const Bytes& bytes) {
    const std::optional<MethodCall> call = decodeCall(bytes);
    if (!call || call->method != event::kSystemChanged)
        return std::nullopt;
    const Value* reason = call->args.find(std::string(event::kReasonKey));
    const std::string* text = reason ? reason->asText() : nullptr;
    if (!text)
        return std::nullopt;
    for (SystemChange c : {SystemChange::Resumed, SystemChange::NetworkChanged})
        if (*text == systemChangeName(c))
            return c;
    return std::nullopt;
}

namespace {
std::optional<std::int64_t> wholeNumber(const Value& map, std::string_view key) {
    const Value* v = map.find(key);
    if (!v)
        return std::nullopt;
    if (const std::int64_t* wide = v->asInt64())
        return *wide;
    if (const std::int32_t* narrow = v->asInt32())
        return *narrow;
    return std::nullopt;
}
} // namespace

Value statsValue(const SessionStats& stats) {
    Value::Map m;
    m.emplace_back(Value(key::kMode), Value(stats.mode));
    auto put = [&m](std::string_view k, const std::optional<std::int64_t>& v) {
        if (v)
            m.emplace_back(Value(k), Value(*v));
    };
    put(key::kStarted, stats.startedSec);
    put(key::kReceived, stats.received);
    put(key::kSent, stats.sent);
    put(key::kHandshake, stats.handshakeSec);
    return Value(std::move(m));
}

std::optional<SessionStats> statsOf(const Answer& answer) {
    if (!answer.isSuccess())
        return std::nullopt;
    const Value* mode = answer.value.find(key::kMode);
    const std::string* modeText = mode ? mode->asText() : nullptr;
    if (!modeText || (*modeText != mode::kTunnel && *modeText != mode::kProxy))
        return std::nullopt;
    SessionStats s;
    s.mode = *modeText;
    s.startedSec = wholeNumber(answer.value, key::kStarted);
    s.received = wholeNumber(answer.value, key::kReceived);
    s.sent = wholeNumber(answer.value, key::kSent);
    s.handshakeSec = wholeNumber(answer.value, key::kHandshake);
    // A counter that went backwards past zero is no counter.
    if ((s.received && *s.received < 0) || (s.sent && *s.sent < 0))
        s.received = s.sent = std::nullopt;
    return s;
}
std::optional<SessionStats> statsOf(const std::optional<Answer>& answer) {
    return answer ? statsOf(*answer) : std::nullopt;
}

} // namespace kes::vpn
