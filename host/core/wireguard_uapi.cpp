#include "host/core/wireguard_uapi.h"

#include <charconv>
#include <limits>

namespace kes::host {

namespace {
std::optional<std::int64_t> count(std::string_view text) {
    std::uint64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() ||
        v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    return static_cast<std::int64_t>(v);
}

bool addTo(std::int64_t& total, std::int64_t v) {
    if (v > std::numeric_limits<std::int64_t>::max() - total)
        return false;
    total += v;
    return true;
}
} // namespace

std::optional<TunnelCounters> parseUapiCounters(std::string_view reply) {
    if (!uapiReplyComplete(reply))
        return std::nullopt;
    TunnelCounters out;
    bool errnoSeen = false;
    while (!reply.empty()) {
        const std::size_t end = reply.find('\n'); // there is one: the reply ends with two
        std::string_view line = reply.substr(0, end);
        reply.remove_prefix(end + 1);
        if (line.empty())
            break; // the reply's end
        if (errnoSeen)
            return std::nullopt; // nothing may follow the errno but the empty line
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            return std::nullopt;
        const std::string_view key = line.substr(0, eq);
        const std::string_view value = line.substr(eq + 1);
        if (key == "errno") {
            if (value != "0")
                return std::nullopt;
            errnoSeen = true;
            continue;
        }
        if (key != "rx_bytes" && key != "tx_bytes" && key != "last_handshake_time_sec")
            continue;
        const std::optional<std::int64_t> v = count(value);
        if (!v)
            return std::nullopt;
        if (key == "last_handshake_time_sec") {
            if (*v > out.handshakeSec)
                out.handshakeSec = *v;
        } else if (!addTo(key == "rx_bytes" ? out.received : out.sent, *v)) {
            return std::nullopt;
        }
    }
    if (!errnoSeen || !reply.empty())
        return std::nullopt;
    return out;
}

} // namespace kes::host
