// Fake of WireGuard for Windows, for the Windows program under wine (or on a Windows machine
// for development):
//   wireguard.exe /installtunnelservice <conf>   check the file, install and start the service
//   wireguard.exe /uninstalltunnelservice <name> stop and delete it
// The service "WireGuardTunnel$<name>" is a real one of the service manager, running this
// program again (tunnel_service.h); it reports up/down to the URL of the configuration's
// "# kes-dev-report" line. Messages go to the standard error and the exit code says the outcome.
#include "fake_timing.h"
#include "tunnel_service.h"
#include "tunnel_store.h"
#include "wait_for.h"
#include "wireguard_conf.h"

#include "common/time_scale.h"
#include "host/platform/win32/wide.h"
#include "host/platform/win32/win32_command_line.h"

#include <windows.h>

#include <iostream>
#include <optional>

using namespace kes::fakes;
using kes::host::win32::quoteArgument;
using kes::host::win32::toWide;

namespace {

std::string lastError(const char* step) {
    return std::string(step) + " failed (error " + std::to_string(GetLastError()) + ")";
}

int fail(const std::string& why) {
    std::cerr << "wireguard: " << why << "\n";
    logLine(why);
    return 1;
}

class ServiceHandle {
  public:
    explicit ServiceHandle(SC_HANDLE h = nullptr) : h_(h) {}
    ~ServiceHandle() { reset(); }
    ServiceHandle(const ServiceHandle&) = delete;
    ServiceHandle& operator=(const ServiceHandle&) = delete;
    void reset(SC_HANDLE h = nullptr) {
        if (h_)
            CloseServiceHandle(h_);
        h_ = h;
    }
    SC_HANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }

  private:
    SC_HANDLE h_;
};

std::wstring selfPath() {
    std::wstring buf(32768, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    buf.resize(n);
    return buf;
}

// The state and process of a service; nullopt when it cannot be asked (it is gone).
std::optional<SERVICE_STATUS_PROCESS> statusOf(SC_HANDLE service) {
    SERVICE_STATUS_PROCESS s{};
    DWORD needed = 0;
    if (!QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&s), sizeof s,
                              &needed))
        return std::nullopt;
    return s;
}

bool serviceExists(SC_HANDLE manager, const std::wstring& name) {
    ServiceHandle s(OpenServiceW(manager, name.c_str(), SERVICE_QUERY_STATUS));
    return static_cast<bool>(s) || GetLastError() != ERROR_SERVICE_DOES_NOT_EXIST;
}

// A service is deleted once it has stopped and the last handle to it is closed.
bool waitGone(SC_HANDLE manager, const std::wstring& name) {
    return waitFor(timing::kDaemonStopLimit, [&] { return !serviceExists(manager, name); });
}

void endProcess(DWORD pid) {
    if (HANDLE p = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
        TerminateProcess(p, 1);
        WaitForSingleObject(p, static_cast<DWORD>(timing::kDaemonStopLimit.count()));
        CloseHandle(p);
    }
}

// Stops the service (ending its process when it takes no stop, as a start that never ends
// does on Windows) and waits until it has.
bool stopService(SC_HANDLE service) {
    auto s = statusOf(service);
    if (!s || s->dwCurrentState == SERVICE_STOPPED)
        return true;
    SERVICE_STATUS ignored{};
    if (!ControlService(service, SERVICE_CONTROL_STOP, &ignored) &&
        GetLastError() != ERROR_SERVICE_NOT_ACTIVE && s->dwProcessId != 0)
        endProcess(s->dwProcessId);
    auto stopped = [&] {
        auto now = statusOf(service);
        return !now || now->dwCurrentState == SERVICE_STOPPED;
    };
    if (waitFor(timing::kDaemonStopLimit, stopped))
        return true;
    if (auto now = statusOf(service); now && now->dwProcessId != 0)
        endProcess(now->dwProcessId);
    return stopped();
}

int install(const std::string& confPath) {
    auto text = readConfFile(confPath);
    if (!text)
        return fail("cannot read " + confPath);
    ConfCheck check = checkWireGuardConf(*text);
    if (!check.conf)
        return fail("invalid configuration: " + check.error);
    std::string nameError;
    std::string tunnel = tunnelNameOf(confPath, nameError);
    if (tunnel.empty())
        return fail(nameError);
    if (check.conf->fault == "refuse")
        return fail("installation refused (kes-dev-fault)");

    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE));
    if (!manager)
        return fail(lastError("opening the service manager"));
    const std::wstring name = tunnelServiceName(tunnel);
    // A service that is on its way out is waited for; any other is in the way.
    if (ServiceHandle old(OpenServiceW(manager.get(), name.c_str(), SERVICE_QUERY_STATUS)); old) {
        auto s = statusOf(old.get());
        bool leaving = s && s->dwCurrentState == SERVICE_STOP_PENDING;
        old.reset();
        if (!leaving || !waitGone(manager.get(), name))
            return fail("tunnel service " + kes::host::win32::toUtf8(name) + " already installed");
    }
    if (!storeTunnelConf(tunnel, *text))
        return fail("cannot store the configuration");

    std::wstring command = quoteArgument(selfPath()) + L" " + toWide(kServiceSwitch) + L" " + toWide(tunnel);
    std::wstring display = L"WireGuard Tunnel: " + toWide(tunnel);
    ServiceHandle service;
    for (int attempt = 0; attempt < 2 && !service; ++attempt) {
        service.reset(CreateServiceW(manager.get(), name.c_str(), display.c_str(),
                                     SERVICE_START | SERVICE_QUERY_STATUS | SERVICE_STOP | DELETE,
                                     SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                     command.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
        // One deleted a moment ago goes once its last handle is closed.
        if (!service && (GetLastError() != ERROR_SERVICE_MARKED_FOR_DELETE || !waitGone(manager.get(), name)))
            break;
    }
    if (!service) {
        std::string why = lastError("creating the service");
        removeStoredTunnelConf(tunnel);
        return fail(why);
    }
    // The service cannot see our environment: the slow start's delay goes as its argument.
    std::wstring delay = std::to_wstring(kes::time::scaled(timing::kSlowStart).count());
    const wchar_t* args[] = {delay.c_str()};
    if (!StartServiceW(service.get(), 1, args)) {
        std::string why = lastError("starting the service");
        DeleteService(service.get());
        removeStoredTunnelConf(tunnel);
        return fail(why);
    }
    // Like the real program, the install returns once the service has started; a service
    // that is slow (or never) to come up is left starting, for the host's poll to see.
    bool waitRunning = check.conf->fault.empty();
    std::optional<SERVICE_STATUS_PROCESS> last;
    waitFor(timing::kDaemonStartLimit, [&] {
        last = statusOf(service.get());
        return !last || last->dwCurrentState == SERVICE_STOPPED || !waitRunning ||
               last->dwCurrentState == SERVICE_RUNNING;
    });
    if (!last || last->dwCurrentState == SERVICE_STOPPED) {
        DeleteService(service.get());
        removeStoredTunnelConf(tunnel);
        return fail("the tunnel service did not start");
    }
    if (waitRunning && last->dwCurrentState != SERVICE_RUNNING)
        return fail("the tunnel service did not start");
    return 0;
}

int uninstall(const std::string& tunnel) {
    const std::wstring name = tunnelServiceName(tunnel);
    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager)
        return fail(lastError("opening the service manager"));
    ServiceHandle service(
        OpenServiceW(manager.get(), name.c_str(), SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE));
    if (!service) {
        if (GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST)
            return fail("tunnel service " + kes::host::win32::toUtf8(name) + " is not installed");
        return fail(lastError("opening the service"));
    }
    if (!DeleteService(service.get()) && GetLastError() != ERROR_SERVICE_MARKED_FOR_DELETE)
        return fail(lastError("deleting the service"));
    bool stopped = stopService(service.get());
    service.reset();
    // A service that died without cleaning up leaves its configuration: the uninstall removes it.
    removeStoredTunnelConf(tunnel);
    if (!stopped || !waitGone(manager.get(), name))
        return fail("the tunnel service did not go away");
    return 0;
}

int usage() {
    std::cerr << "usage: wireguard /installtunnelservice <conf> | /uninstalltunnelservice <name>\n";
    return 2;
}

} // namespace

int main() {
    std::vector<std::string> args = kes::host::win32::splitCommandLine(GetCommandLineW());
    if (args.size() != 3)
        return usage();
    const std::string& verb = args[1];
    const std::string& arg = args[2];
    if (verb == "/installtunnelservice")
        return install(arg);
    if (verb == "/uninstalltunnelservice")
        return validTunnelName(arg) ? uninstall(arg) : usage();
    if (verb == kServiceSwitch)
        return validTunnelName(arg) ? runTunnelService(arg) : usage();
    return usage();
}
