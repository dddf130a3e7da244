#include "host/core/vpn_handler.h"

#include "channel/vpn_contract.h"
#include "host/core/call_arguments.h"
#include "host/core/component_directory.h"
#include "host/core/configuration_file.h"
#include "host/core/host_log.h"
#include "host/core/host_timing.h"
#include "host/core/session_stats.h"
#include "host/core/singbox_processes.h"
#include "host/core/system_proxy.h"
#include "host/core/tunnel_service.h"
#include "host/core/verified_component.h"
#include "host/core/vpn_errors.h"

#include <optional>
#include <string_view>

namespace kes::host {

namespace {
Answer connect(Platform& p, const Value& args) {
    std::string conf = configurationText(args);
    if (conf.empty())
        return errorAnswer(vpn::code::kBadArgs, text::kConfRequired);
    stopElevatedSingbox(p);
    std::optional<std::string> path = writeTunnelConf(p, conf);
    if (!path)
        return errorAnswer(vpn::code::kConfIo, text::kTunnelConfIo);
    removeTunnelService(p);
    switch (installTunnelService(p, *path)) {
    case RunOutcome::Missing:
        return errorAnswer(vpn::code::kNoKernel, text::kNoKernel);
    case RunOutcome::Cancelled:
        return errorAnswer(vpn::code::kUacCancelled, text::kUacCancelled);
    case RunOutcome::Ok:
    case RunOutcome::Failed:
        break;
    }
    return Answer::success(tunnelServiceRunning(p));
}

// What both sing-box starts need before anything is stopped: the configuration text and the
// program (kept genuine until it is started), or the answer that refuses the call.
struct SingboxStart {
    std::string conf;
    VerifiedProgram program;
    std::optional<Answer> refusal;
};

SingboxStart singboxStart(Platform& p, const Value& args) {
    SingboxStart start;
    start.conf = configurationText(args);
    if (start.conf.empty()) {
        start.refusal = errorAnswer(vpn::code::kBadArgs, text::kSingboxJsonRequired);
        return start;
    }
    start.program = findSingbox(p);
    if (!start.program.found())
        start.refusal = errorAnswer(vpn::code::kNoFallbackKernel, text::kNoFallbackKernel);
    return start;
}

Answer connectSingbox(Platform& p, const Value& args) {
    SingboxStart start = singboxStart(p, args);
    if (start.refusal)
        return *start.refusal;
    removeTunnelService(p);
    stopElevatedSingbox(p);
    std::optional<std::string> confPath =
        writeConfiguration(p, kElevatedConfName, start.conf, ReadBy::ElevatedProgram);
    if (!confPath)
        return errorAnswer(vpn::code::kConfIo, text::kFallbackConfIo);
    switch (startElevatedSingbox(p, start.program.path, *confPath)) {
    case RunOutcome::Ok:
        break;
    case RunOutcome::Cancelled:
        return errorAnswer(vpn::code::kUacCancelled, text::kUacCancelled);
    case RunOutcome::Failed:
    case RunOutcome::Missing:
        return errorAnswer(vpn::code::kLaunchFailed, text::kLaunchFailed);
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
    std::optional<std::string> confPath =
        writeConfiguration(p, kProxyConfName, start.conf, ReadBy::HostRights);
    if (!confPath)
        return errorAnswer(vpn::code::kConfIo, text::kFallbackConfIo);
    std::optional<ProcessId> id = startProxyProcess(p, start.program.path, *confPath);
    start.program.hold.reset(); // started: the file may change now
    if (!id)
        return errorAnswer(vpn::code::kLaunchFailed, text::kLaunchFailed);
    const std::string pidFile = componentFile(p, kProxyPidName);
    writePidFile(p, pidFile, *id);
    // A sing-box that refused its configuration has ended by now: no proxy runs, and no record
    // of it is left for a later call to find.
    if (!proxyOutlivesItsStart(p, *id)) {
        p.files.removeFile(pidFile);
        return Answer::success(false);
    }
    return Answer::success(true);
}

Answer setProxy(Platform& p, const Value& args) {
    std::optional<std::int32_t> port = proxyPort(args);
    if (!port)
        return errorAnswer(vpn::code::kBadArgs, text::kPortRequired);
    return Answer::success(setSystemProxy(p, *port));
}

Answer disconnect(Platform& p) {
    stopTunnelService(p);
    stopElevatedSingbox(p);
    ProcessId proxy = stopProxyProcess(p);
    clearSystemProxy(p);
    // The proxy's id file is gone even when the proxy survived its termination, so the process
    // it named is asked: a proxy still running is not a clean disconnect.
    bool clean = !tunnelServiceRunning(p) && !elevatedSingboxAlive(p) && !singboxAlive(p, proxy);
    return Answer::success(clean);
}

// The start at sign-in runs this very program, hidden in the tray. Only the elevated host can
// register a task of the highest run level, which is why the library asks the host.
Answer setLogonStart(Platform& p, const Value& args) {
    const Value* value = args.find(vpn::key::kOn);
    const bool* on = value ? value->asBool() : nullptr;
    if (!on)
        return errorAnswer(vpn::code::kBadArgs, text::kOnRequired);
    if (!*on)
        return Answer::success(p.logonStart.disable());
    const std::string self = p.paths.executablePath();
    if (self.empty())
        return Answer::success(false);
    return Answer::success(p.logonStart.enable(self, {std::string(kMinimizedSwitch)}));
}

Answer status(Platform& p) {
    bool proxy = proxyProcessAlive(p);
    // A proxy setting of ours left behind by a proxy that died; the user's own stays.
    if (!proxy && systemProxyEnabled(p) && systemProxyIsOurs(p))
        clearSystemProxy(p);
    bool connected = tunnelServiceRunning(p) || elevatedSingboxAlive(p) || proxy;
    return Answer::success(Value(connected ? vpn::status::kConnected : vpn::status::kDisconnected));
}

Answer logFiles() {
    HostLogState state = hostLogState();
    Value::List files;
    for (std::string& f : state.files)
        files.emplace_back(std::move(f));
    return Answer::success(mapOf({{std::string(vpn::key::kFiles), Value(std::move(files))},
                                  {std::string(vpn::key::kAbsence), Value(std::move(state.absence))}}));
}
} // namespace

Answer HandleVpnCall(Platform& p, const MethodCall& call) {
    std::optional<vpn::Method> method = vpn::methodNamed(call.method);
    if (!method)
        return Answer::notImplemented();
    // No default: a method added to the contract without a handler does not compile.
    switch (*method) {
    case vpn::Method::Connect:
        return connect(p, call.args);
    case vpn::Method::ConnectSingbox:
        return connectSingbox(p, call.args);
    case vpn::Method::KernelReady:
        return Answer::success(findWireGuard(p).found());
    case vpn::Method::SingboxReady:
        return Answer::success(findSingbox(p).found());
    case vpn::Method::KernelDir:
        return Answer::success(Value(componentDirectory(p)));
    case vpn::Method::ConnectProxy:
        return connectProxy(p, call.args);
    case vpn::Method::SetProxy:
        return setProxy(p, call.args);
    case vpn::Method::ClearProxy:
        stopProxyProcess(p);
        return Answer::success(clearSystemProxy(p));
    case vpn::Method::ProxyRunning:
        return Answer::success(proxyProcessAlive(p));
    case vpn::Method::Disconnect:
        return disconnect(p);
    case vpn::Method::Status:
        return status(p);
    case vpn::Method::SetLogonStart:
        return setLogonStart(p, call.args);
    case vpn::Method::LogFiles:
        return logFiles();
    case vpn::Method::Stats:
        if (std::optional<vpn::SessionStats> stats = sessionStats(p))
            return Answer::success(vpn::statsValue(*stats));
        return Answer::success(Value()); // nothing runs: no figures, not zeros
    }
    return Answer::notImplemented();
}

} // namespace kes::host
