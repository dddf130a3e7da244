#include "host/core/vpn_handler.h"

#include "host/core/call_arguments.h"
#include "host/core/component_directory.h"
#include "host/core/host_timing.h"
#include "host/core/singbox_processes.h"
#include "host/core/system_proxy.h"
#include "host/core/tunnel_service.h"
#include "host/core/vpn_errors.h"

#include <optional>
#include <string_view>

namespace kes::host {

namespace {
Answer connect(Platform& p, const Value& args) {
    std::string conf = configurationText(args);
    if (conf.empty())
        return errorAnswer(code::kBadArgs, text::kConfRequired);
    stopElevatedSingbox(p);
    std::optional<std::string> path = writeTunnelConf(p, conf);
    if (!path)
        return errorAnswer(code::kConfIo, text::kTunnelConfIo);
    removeTunnelService(p);
    switch (installTunnelService(p, *path)) {
    case RunOutcome::Missing:
        return errorAnswer(code::kNoKernel, text::kNoKernel);
    case RunOutcome::Cancelled:
        return errorAnswer(code::kUacCancelled, text::kUacCancelled);
    case RunOutcome::Ok:
    case RunOutcome::Failed:
        break;
    }
    return Answer::success(tunnelServiceRunning(p));
}

// What both sing-box starts need before anything is stopped: the configuration text and the
// program, or the answer that refuses the call.
struct SingboxStart {
    std::string conf;
    std::string program;
    std::optional<Answer> refusal;
};

SingboxStart singboxStart(Platform& p, const Value& args) {
    SingboxStart start;
    start.conf = configurationText(args);
    if (start.conf.empty()) {
        start.refusal = errorAnswer(code::kBadArgs, text::kSingboxJsonRequired);
        return start;
    }
    start.program = findSingbox(p);
    if (start.program.empty())
        start.refusal = errorAnswer(code::kNoFallbackKernel, text::kNoFallbackKernel);
    return start;
}

// The configuration goes next to the components, private to the owner (it holds keys).
std::optional<std::string> writeSingboxConf(Platform& p, std::string_view name, const std::string& conf) {
    std::string path = componentFile(p, name);
    if (!p.files.writeFile(path, conf, FilePrivacy::Private))
        return std::nullopt;
    return path;
}

Answer connectSingbox(Platform& p, const Value& args) {
    SingboxStart start = singboxStart(p, args);
    if (start.refusal)
        return *start.refusal;
    removeTunnelService(p);
    stopElevatedSingbox(p);
    std::optional<std::string> confPath = writeSingboxConf(p, kElevatedConfName, start.conf);
    if (!confPath)
        return errorAnswer(code::kConfIo, text::kFallbackConfIo);
    switch (startElevatedSingbox(p, start.program, *confPath)) {
    case RunOutcome::Ok:
        break;
    case RunOutcome::Cancelled:
        return errorAnswer(code::kUacCancelled, text::kUacCancelled);
    case RunOutcome::Failed:
    case RunOutcome::Missing:
        return errorAnswer(code::kLaunchFailed, text::kLaunchFailed);
    }
    p.clock.sleep(timing::kElevatedSingboxSettle);
    return Answer::success(elevatedSingboxAlive(p));
}

Answer connectProxy(Platform& p, const Value& args) {
    SingboxStart start = singboxStart(p, args);
    if (start.refusal)
        return *start.refusal;
    stopProxyProcess(p);
    stopElevatedSingbox(p);
    clearSystemProxy(p);
    std::optional<std::string> confPath = writeSingboxConf(p, kProxyConfName, start.conf);
    if (!confPath)
        return errorAnswer(code::kConfIo, text::kFallbackConfIo);
    std::optional<ProcessId> id = startProxyProcess(p, start.program, *confPath);
    if (!id)
        return errorAnswer(code::kLaunchFailed, text::kLaunchFailed);
    writePidFile(p, componentFile(p, kProxyPidName), *id);
    return Answer::success(processAlive(p, *id));
}

Answer disconnect(Platform& p) {
    stopTunnelService(p);
    stopElevatedSingbox(p);
    stopProxyProcess(p);
    clearSystemProxy(p);
    bool clean = !tunnelServiceRunning(p) && !elevatedSingboxAlive(p) && !proxyProcessAlive(p);
    return Answer::success(clean);
}

Answer status(Platform& p) {
    bool proxy = proxyProcessAlive(p);
    // A proxy setting of ours left behind by a proxy that died; the user's own stays.
    if (!proxy && systemProxyEnabled(p) && systemProxyIsOurs(p))
        clearSystemProxy(p);
    bool connected = tunnelServiceRunning(p) || elevatedSingboxAlive(p) || proxy;
    return Answer::success(Value(connected ? "connected" : "disconnected"));
}
} // namespace

Answer HandleVpnCall(Platform& p, const MethodCall& call) {
    const std::string& m = call.method;
    if (m == "connect")
        return connect(p, call.args);
    if (m == "connectSingbox")
        return connectSingbox(p, call.args);
    if (m == "kernelReady")
        return Answer::success(!findWireGuard(p).empty());
    if (m == "singboxReady")
        return Answer::success(!findSingbox(p).empty());
    if (m == "kernelDir")
        return Answer::success(Value(componentDirectory(p)));
    if (m == "connectProxy")
        return connectProxy(p, call.args);
    if (m == "setProxy")
        return Answer::success(setSystemProxy(p, proxyPort(call.args)));
    if (m == "clearProxy") {
        stopProxyProcess(p);
        return Answer::success(clearSystemProxy(p));
    }
    if (m == "proxyRunning")
        return Answer::success(proxyProcessAlive(p));
    if (m == "disconnect")
        return disconnect(p);
    if (m == "status")
        return status(p);
    return Answer::notImplemented();
}

} // namespace kes::host
