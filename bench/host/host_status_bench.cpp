// "status" through the real codec and messenger on this machine's platform layer (the Linux
// stand-in, or Win32 under wine in the cross build): pid files, the registry and the service
// manager read afresh on every call. Prints calls per second and the time per call.
//   kes_host_bench [calls]
#include "bench/goal.h"
#include "channel/envelope.h"
#include "channel/vpn_contract.h"
#include "host/core/component_directory.h"
#include "host/core/host_channel.h"
#include "host/core/system_proxy.h"
#include "host/core/vpn_handler.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

using namespace kes;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

// A private place for the component folder and (on the stand-in) the state files.
std::string makeWorld() {
    fs::path root = fs::temp_directory_path() / ("kes-host-bench-" + std::to_string(
#ifdef _WIN32
                                                                         GetCurrentProcessId()
#else
                                                                         getpid()
#endif
                                                                             ));
    fs::create_directories(root / "data");
#ifdef _WIN32
    SetEnvironmentVariableW(L"LOCALAPPDATA", (root / "data").wstring().c_str());
#else
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
#endif
    return root.string();
}

// Calls "status" `n` times one after another, as the library's tick does.
double runChannel(int n, std::string& answer) {
    std::mutex mu;
    std::condition_variable cv;
    int done = 0;
    auto messenger = host::makeHostMessenger([](std::function<void()> w) { w(); });
    Bytes call = encodeCall(vpn::call::plain(vpn::Method::Status).envelope());
    auto start = Clock::now();
    for (int i = 0; i < n; ++i) {
        messenger->send(std::string(vpn::kChannel), call, [&](Bytes reply) {
            if (auto a = decodeAnswer(reply); a && a->value.asText())
                answer = *a->value.asText();
            std::lock_guard l(mu);
            ++done;
            cv.notify_all();
        });
        std::unique_lock l(mu);
        cv.wait(l, [&] { return done == i + 1; });
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double runDirect(int n) {
    auto& p = host::systemPlatform();
    MethodCall call = vpn::call::plain(vpn::Method::Status).envelope();
    auto start = Clock::now();
    for (int i = 0; i < n; ++i)
        host::HandleVpnCall(p, call);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void report(const char* scene, int n, double channelSeconds, double directSeconds,
            const std::string& answer) {
    const double perCallUs = channelSeconds / n * 1e6;
    std::printf("host status [%s] answer=%s: %.0f calls/s, %.1f us/call through the channel (%.1f us in the "
                "handler) %s\n",
                scene, answer.c_str(), n / channelSeconds, perCallUs, directSeconds / n * 1e6,
                kes::bench::goal("under 1000 us per call", perCallUs < 1000).c_str());
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "sleep") { // the stand-in proxy process, see below
#ifdef _WIN32
        Sleep(static_cast<DWORD>(std::atoi(argv[2])));
#else
        usleep(static_cast<useconds_t>(std::atoi(argv[2])) * 1000);
#endif
        return 0;
    }
    int n = argc > 1 ? std::atoi(argv[1]) : 20000;
    std::string root = makeWorld();
    auto& p = host::systemPlatform();

    // Nothing runs; a user's own proxy is set (read, never touched).
    {
        auto key = p.registry.open(std::string(host::kInternetSettingsKey), host::KeyAccess::Create);
        key->set("ProxyEnable", host::RegDword{1});
        key->set("ProxyServer", host::RegText{"10.1.2.3:8080"});
    }
    std::string answer;
    double ch = runChannel(n, answer);
    report("idle, user proxy", n, ch, runDirect(n), answer);

    // A live proxy process recorded in its pid file (a copy of this program as the host's own
    // copy of sing-box in its protected folder, so the image check passes), and our system proxy.
    std::optional<std::string> protectedDir = host::protectedDirectory(p);
    if (!protectedDir) {
        std::fprintf(stderr, "no protected folder for the stand-in proxy\n");
        return 1;
    }
    std::string singbox = host::joinPath(*protectedDir, host::kSingboxExe);
    fs::copy_file(fs::u8path(p.paths.executablePath()), fs::u8path(singbox),
                  fs::copy_options::overwrite_existing);
    auto id = p.processes.startHidden(singbox, {"sleep", "600000"});
    if (!id) {
        std::fprintf(stderr, "cannot start the stand-in proxy\n");
        return 1;
    }
    p.files.writeFile(host::componentFile(p, "singbox-proxy.pid"), std::to_string(*id),
                      host::FilePrivacy::Normal);
    host::setSystemProxy(p, 10810);
    ch = runChannel(n, answer);
    report("proxy running", n, ch, runDirect(n), answer);

    MethodCall disconnect{"disconnect", Value()};
    host::HandleVpnCall(p, disconnect);
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
