// "stats" through the real codec and messenger on this machine's platform layer, the way the
// home card asks it once a second: with nothing running, and with the fake tunnel service up
// (its counters read from the service's own configuration interface: a socket on the stand-in,
// the named pipe under wine). Prints the median and the 99th percentile per call.
//   kes_host_stats_bench [calls]
//   tests/e2e/netns_rig.sh env KES_STANDIN_TUNNEL=wireguard-go build/<preset>/bench/host/kes_host_stats_bench
// runs it over a real wireguard-go tunnel.
#include "bench/goal.h"
#include "channel/envelope.h"
#include "channel/vpn_contract.h"
#include "host/core/component_directory.h"
#include "host/core/host_channel.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

using namespace kes;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

int ownId() {
#ifdef _WIN32
    return static_cast<int>(GetCurrentProcessId());
#else
    return static_cast<int>(getpid());
#endif
}

std::string makeWorld() {
    fs::path root = fs::temp_directory_path() / ("kes-stats-bench-" + std::to_string(ownId()));
    fs::create_directories(root / "data");
#ifdef _WIN32
    SetEnvironmentVariableW(L"LOCALAPPDATA", (root / "data").wstring().c_str());
#else
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
#endif
    return root.string();
}

class Host {
  public:
    Host() : messenger_(host::makeHostMessenger([](std::function<void()> w) { w(); })) {}
    Answer call(const MethodCall& c) {
        std::mutex mu;
        std::condition_variable cv;
        bool done = false;
        Answer answer;
        messenger_->send(std::string(vpn::kChannel), encodeCall(c), [&](Bytes reply) {
            std::lock_guard l(mu);
            if (auto a = decodeAnswer(reply))
                answer = *a;
            done = true;
            cv.notify_all();
        });
        std::unique_lock l(mu);
        cv.wait(l, [&] { return done; });
        return answer;
    }

  private:
    std::unique_ptr<BinaryMessenger> messenger_;
};

void measure(Host& host, const char* scene, int n) {
    const MethodCall stats = vpn::call::plain(vpn::Method::Stats).envelope();
    std::vector<double> us;
    us.reserve(static_cast<size_t>(n));
    std::string what = "nothing";
    for (int i = 0; i < n; ++i) {
        const auto t0 = Clock::now();
        Answer a = host.call(stats);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        if (i == 0) {
            if (auto s = vpn::statsOf(a))
                what = s->mode + (s->received ? " with counters" : " without counters");
        }
    }
    std::sort(us.begin(), us.end());
    const double p50 = us[us.size() / 2];
    const double p99 = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    std::printf("host stats [%s] answer=%s: p50 %.0f us, p99 %.0f us over %d calls %s\n", scene, what.c_str(),
                p50, p99, n, kes::bench::goal("p99 under 50 ms", p99 < 50'000).c_str());
}

std::string key(char c) {
    return std::string(42, c) + "A=";
}

} // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 2000;
    std::string root = makeWorld();
    Host host;
    measure(host, "nothing runs", n);

    // The fake tunnel, as a connect brings it up: the built fake in the component folder.
    const std::string dir = host::componentDirectory(host::systemPlatform());
    const fs::path fake = fs::path(KES_COMPONENTS_DIR) / "wireguard.exe";
    std::error_code ec;
    fs::create_directories(dir, ec);
    fs::copy_file(fake, fs::u8path(dir) / "wireguard.exe", fs::copy_options::overwrite_existing, ec);
    const std::string conf =
        "[Interface]\nPrivateKey = " + key('Q') +
        "\nAddress = 10.7.0.2/32\n# kes-dev-traffic = 2000000 300000\n\n[Peer]\nPublicKey = " + key('R') +
        "\nAllowedIPs = 0.0.0.0/0\nEndpoint = 127.0.0.1:51820\n";
    Answer up = host.call(vpn::call::connect(conf).envelope());
    if (!vpn::isTrue(up)) {
        std::fprintf(stderr, "the fake tunnel did not come up (%s %s)\n", up.code.c_str(),
                     up.message.c_str());
        fs::remove_all(root, ec);
        return 1;
    }
    // In the real-tunnel rig (KES_STANDIN_TUNNEL=wireguard-go) the stand-in brings up wireguard-go.
    const char* real = std::getenv("KES_STANDIN_TUNNEL");
    measure(host, real && *real ? "wireguard-go tunnel up" : "fake tunnel up", n);
    host.call(vpn::call::plain(vpn::Method::Disconnect).envelope());
    fs::remove_all(root, ec);
    return 0;
}
