#include "app/services/vpn_channel.h"

#include "app/services/log/log_categories.h"
#include "app/services/net/network.h"
#include "app/services/system_events.h"

namespace kes {

namespace {
// The calls after which traffic may take another way out: a tunnel or the fallback proxy came
// up or went down, whatever the answer says (a late or failed call may have done half of it).
bool mayChangePath(vpn::Method m) {
    switch (m) {
    case vpn::Method::Connect:
    case vpn::Method::ConnectSingbox:
    case vpn::Method::ConnectProxy:
    case vpn::Method::SetProxy:
    case vpn::Method::ClearProxy:
    case vpn::Method::Disconnect:
        return true;
    case vpn::Method::KernelReady:
    case vpn::Method::SingboxReady:
    case vpn::Method::KernelDir:
    case vpn::Method::ProxyRunning:
    case vpn::Method::Status:
    case vpn::Method::SetLogonStart:
    case vpn::Method::LogFiles:
    case vpn::Method::Stats:
        return false;
    }
    return true;
}

// Whether the host last said the tunnel runs; nothing until a status answer after the latest
// call that may have changed the path. A tunnel that comes up or goes down on its own shows here.
std::optional<bool>& tunnelSeenUp() {
    static std::optional<bool> seen;
    return seen;
}

// The host logs each call itself; what only this end sees is a call that got no answer, so
// the library's log names every failed one.
void logFailedCall(vpn::Method method, const std::optional<Answer>& answer) {
    const std::string_view name = vpn::methodName(method);
    QString outcome = QStringLiteral("not implemented");
    if (!answer)
        outcome = QStringLiteral("got no answer in time");
    else if (answer->isError())
        outcome = QStringLiteral("error ") + QString::fromStdString(answer->code);
    qCInfo(logs::host).noquote() << QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))
                                 << outcome;
}
} // namespace

VpnChannel::VpnChannel(BinaryMessenger* messenger) : channel_(messenger, std::string(vpn::kChannel)) {}

QCoro::Task<std::optional<Answer>> VpnChannel::invoke(vpn::Call call,
                                                      std::optional<std::chrono::milliseconds> limit) {
    const vpn::Method method = call.method;
    MethodCall envelope = call.envelope();
    std::optional<Answer> answer =
        co_await channel_.invoke(std::move(envelope.method), std::move(envelope.args), limit);
    if (!answer || !answer->isSuccess())
        logFailedCall(method, answer);
    // Every change of the path passes here, so the shared client never sends a request on a
    // connection opened the other way.
    if (mayChangePath(method)) {
        tunnelSeenUp().reset();
        net::networkPathChanged();
    } else if (method == vpn::Method::Status) {
        if (std::optional<std::string> text = vpn::textOf(answer)) {
            const bool up = *text == vpn::status::kConnected;
            if (tunnelSeenUp() && *tunnelSeenUp() != up)
                net::networkPathChanged();
            tunnelSeenUp() = up;
        }
    }
    co_return answer;
}

namespace {
VpnChannel& slot() {
    static VpnChannel channel;
    return channel;
}
} // namespace

void bindLibraryVpnChannel(BinaryMessenger* messenger) {
    slot() = VpnChannel(messenger);
    SystemEvents::instance().bind(messenger);
}

VpnChannel& vpnChannel() {
    return slot();
}

} // namespace kes
