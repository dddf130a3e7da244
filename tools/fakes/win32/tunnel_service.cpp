#include "tunnel_service.h"

#include "control_pipe.h"
#include "fake_timing.h"
#include "https_post.h"
#include "tunnel_store.h"
#include "wireguard_conf.h"

#include <windows.h>

namespace kes::fakes {

namespace {
// One service per process: the state the service manager's threads share.
struct Service {
    std::string tunnel;
    std::wstring name;
    SERVICE_STATUS_HANDLE status = nullptr;
    HANDLE stop = nullptr;
    DWORD checkPoint = 0;
} g;

void setState(DWORD state) {
    SERVICE_STATUS s{};
    s.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    s.dwCurrentState = state;
    // A start that never ends can still be stopped (the real service manager refuses the stop
    // of a starting service all the same; the uninstall then ends the process).
    if (state == SERVICE_START_PENDING || state == SERVICE_RUNNING)
        s.dwControlsAccepted = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN;
    if (state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING) {
        s.dwCheckPoint = ++g.checkPoint;
        s.dwWaitHint = static_cast<DWORD>(timing::kReportLimit.count());
    }
    SetServiceStatus(g.status, &s);
}

DWORD WINAPI control(DWORD code, DWORD, void*, void*) {
    switch (code) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
        SetEvent(g.stop);
        return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
        return NO_ERROR;
    default:
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

// True when the stop came within `ms` (INFINITE: however long it takes).
bool stopWithin(DWORD ms) {
    return WaitForSingleObject(g.stop, ms) == WAIT_OBJECT_0;
}

void report(const TunnelConf& conf, bool up) {
    if (conf.reportUrl.empty())
        return;
    PostResult r = httpsPost(conf.reportUrl, up ? "{\"up\":true}" : "{\"up\":false}", timing::kReportLimit);
    if (!r.ok)
        logLine(g.tunnel + ": report " + (up ? "up" : "down") + " failed: " + r.error);
}

void WINAPI serviceMain(DWORD argc, wchar_t** argv) {
    g.status = RegisterServiceCtrlHandlerExW(g.name.c_str(), control, nullptr);
    if (!g.status)
        return;
    g.stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    setState(SERVICE_START_PENDING);

    TunnelConf conf;
    if (auto text = readStoredTunnelConf(g.tunnel)) {
        if (auto check = checkWireGuardConf(*text); check.conf)
            conf = *check.conf;
        else
            logLine(g.tunnel + ": stored configuration refused: " + check.error);
    } else {
        logLine(g.tunnel + ": no stored configuration");
    }
    DWORD slowStart =
        argc > 1 ? static_cast<DWORD>(_wtoi(argv[1])) : static_cast<DWORD>(timing::kSlowStart.count());

    bool up = false;
    if (conf.fault == "never") {
        stopWithin(INFINITE);
    } else if (conf.fault != "slow" || !stopWithin(slowStart)) {
        // The devservice learns first, so the exit check after "running" sees the tunnel.
        report(conf, true);
        up = true;
        // The counters on the tunnel's own configuration pipe, as the real service keeps them.
        ControlPipe pipe;
        pipe.start(g.tunnel, {conf, std::chrono::system_clock::now()});
        setState(SERVICE_RUNNING);
        stopWithin(INFINITE);
    }
    setState(SERVICE_STOP_PENDING);
    if (up)
        report(conf, false);
    removeStoredTunnelConf(g.tunnel);
    CloseHandle(g.stop);
    setState(SERVICE_STOPPED);
}
} // namespace

int runTunnelService(const std::string& tunnel) {
    g.tunnel = tunnel;
    g.name = tunnelServiceName(tunnel);
    SERVICE_TABLE_ENTRYW table[] = {{g.name.data(), serviceMain}, {nullptr, nullptr}};
    if (!StartServiceCtrlDispatcherW(table)) {
        logLine(tunnel + ": not started by the service manager (error " + std::to_string(GetLastError()) +
                ")");
        return 1;
    }
    return 0;
}

} // namespace kes::fakes
