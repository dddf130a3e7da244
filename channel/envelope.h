#pragma once
// Method-call envelopes. A call is (method, arguments); an answer is success(value),
// error(code, message, details) or not-implemented, which travels as an empty reply.
#include "channel/codec.h"

#include <optional>
#include <string>

namespace kes {

struct MethodCall {
    std::string method;
    Value args;
};

struct Answer {
    enum class Kind { Success, Error, NotImplemented };
    Kind kind = Kind::NotImplemented;
    Value value;         // Success
    std::string code;    // Error
    std::string message; // Error
    Value details;       // Error

    static Answer success(Value v) { return {Kind::Success, std::move(v), {}, {}, {}}; }
    static Answer error(std::string c, std::string m, Value d = {}) {
        return {Kind::Error, {}, std::move(c), std::move(m), std::move(d)};
    }
    static Answer notImplemented() { return {}; }
    bool isSuccess() const { return kind == Kind::Success; }
    bool isError() const { return kind == Kind::Error; }
    bool isNotImplemented() const { return kind == Kind::NotImplemented; }
};

Bytes encodeCall(const MethodCall& call);
std::optional<MethodCall> decodeCall(const Bytes& bytes);

Bytes encodeAnswer(const Answer& answer);
// An empty reply is not-implemented; anything malformed is nullopt.
std::optional<Answer> decodeAnswer(const Bytes& bytes);

} // namespace kes
