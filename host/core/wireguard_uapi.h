#pragma once
// The text form of WireGuard's cross-platform userspace configuration protocol, as far as the
// host reads it: the "get" request and the counters of its reply. A reply is "key=value" lines,
// the interface's keys first, then one block per peer opened by its "public_key", and last
// "errno=<n>" followed by an empty line.
#include <cstdint>
#include <optional>
#include <string_view>

namespace kes::host {

inline constexpr std::string_view kUapiGet = "get=1\n\n";

struct TunnelCounters {
    std::int64_t received = 0; // bytes, all peers together
    std::int64_t sent = 0;
    std::int64_t handshakeSec = 0; // the latest of any peer's; 0: none yet
};

// The reply has come whole: it ends with the empty line after its last "key=value". Inline, so
// the platform layers' transports read up to it without the core.
inline bool uapiReplyComplete(std::string_view reply) {
    return reply == "\n" || (reply.size() >= 2 && reply.substr(reply.size() - 2) == "\n\n");
}
// The counters of a whole "get" reply whose errno is 0; nullopt for anything else (an error, a
// cut reply, a number that is no number).
std::optional<TunnelCounters> parseUapiCounters(std::string_view reply);

} // namespace kes::host
