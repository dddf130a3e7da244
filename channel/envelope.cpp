#include "channel/envelope.h"

namespace kes {

namespace {
constexpr std::uint8_t kSuccess = 0;
constexpr std::uint8_t kError = 1;
} // namespace

Bytes encodeCall(const MethodCall& call) {
    codec::Writer w;
    w.value(Value(call.method));
    w.value(call.args);
    return w.take();
}

std::optional<MethodCall> decodeCall(const Bytes& bytes) {
    codec::Reader r(bytes);
    auto method = r.value();
    if (!method || !method->asText())
        return std::nullopt;
    auto args = r.value();
    if (!args || !r.atEnd())
        return std::nullopt;
    return MethodCall{*method->asText(), std::move(*args)};
}

Bytes encodeAnswer(const Answer& a) {
    codec::Writer w;
    switch (a.kind) {
    case Answer::Kind::NotImplemented:
        return {};
    case Answer::Kind::Success:
        w.byte(kSuccess);
        w.value(a.value);
        break;
    case Answer::Kind::Error:
        w.byte(kError);
        w.value(Value(a.code));
        w.value(Value(a.message));
        w.value(a.details);
        break;
    }
    return w.take();
}

std::optional<Answer> decodeAnswer(const Bytes& bytes) {
    if (bytes.empty())
        return Answer::notImplemented();
    codec::Reader r(bytes);
    auto kind = r.byte();
    if (kind == kSuccess) {
        auto v = r.value();
        if (!v || !r.atEnd())
            return std::nullopt;
        return Answer::success(std::move(*v));
    }
    if (kind == kError) {
        auto code = r.value();
        auto message = code ? r.value() : std::nullopt;
        auto details = message ? r.value() : std::nullopt;
        if (!details || !r.atEnd() || !code->asText())
            return std::nullopt;
        // A message may be absent on the wire; it reads as the empty text.
        const std::string* m = message->asText();
        if (!m && !message->isAbsent())
            return std::nullopt;
        return Answer::error(*code->asText(), m ? *m : std::string(), std::move(*details));
    }
    return std::nullopt;
}

} // namespace kes
