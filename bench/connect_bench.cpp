// The time of a whole connect, step by step, on the Linux stand-in at real time (no scale):
// the library's connect flow against the devservice and the real host core in-process, with the
// fakes as components. Roads: the first connect (downloads the tunnel component), a tunnel
// whose exit moves, a tunnel that fails its exit check and falls back to the proxy (the first
// time with the proxy component's download), a proxy-only line; and the disconnect.
//   kes_connect_bench [runs]      (default 5 runs of each warm road; medians are printed)
#include "app/services/api.h"
#include "bench/goal.h"
#include "app/services/kernel.h"
#include "app/services/store.h"
#include "app/services/vpn.h"
#include "app/shell/shell_flows.h"
#include "app/shell/shell_state.h"
#include "common/time_scale.h"
#include "tests/support/dev_service.h"
#include "tools/in_process_host/in_process_host.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTcpServer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>

namespace {

struct Run {
    std::vector<std::pair<QString, double>> steps; // name, ms since the previous step
    double totalMs = 0;
    bool up = false;
};

class Recorder {
  public:
    explicit Recorder(kes::ShellState& shell) {
        QObject::connect(&shell, &kes::ShellState::flowEvent,
                         [this](const QString& kind, const QJsonObject& f) {
                             if (kind != QLatin1String("step") || !running_)
                                 return;
                             const double now = clock_.nsecsElapsed() / 1e6;
                             run_.steps.emplace_back(f.value("step").toString(), now - last_);
                             last_ = now;
                         });
    }
    void begin() {
        run_ = {};
        running_ = true;
        last_ = 0;
        clock_.start();
    }
    Run end(bool up) {
        running_ = false;
        run_.totalMs = clock_.nsecsElapsed() / 1e6;
        run_.up = up;
        return run_;
    }

  private:
    QElapsedTimer clock_;
    Run run_;
    double last_ = 0;
    bool running_ = false;
};

void printRun(const char* label, const Run& r) {
    std::printf("%-44s %8.1f ms %s%s\n", label, r.totalMs, r.up ? "" : "(FAILED) ", kes::bench::kNoGoal);
    for (const auto& [name, ms] : r.steps)
        std::printf("    %-22s %8.1f ms\n", qPrintable(name), ms);
}

void printMedians(const char* label, const std::vector<Run>& runs) {
    std::map<QString, std::vector<double>> by;
    std::vector<QString> order;
    std::vector<double> totals;
    for (const Run& r : runs) {
        totals.push_back(r.totalMs);
        for (const auto& [name, ms] : r.steps) {
            if (!by.count(name))
                order.push_back(name);
            by[name].push_back(ms);
        }
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const bool allUp = std::all_of(runs.begin(), runs.end(), [](const Run& r) { return r.up; });
    std::printf("%-44s %8.1f ms median of %zu%s %s\n", label, median(totals), runs.size(),
                allUp ? "" : " (SOME FAILED)", kes::bench::kNoGoal);
    for (const QString& name : order)
        std::printf("    %-22s %8.1f ms\n", qPrintable(name), median(by[name]));
}

QCoro::Task<int> bench(int runs) {
    kes::test::DevService dev;
    if (!dev.start()) {
        std::fprintf(stderr, "devservice: %s\n", qPrintable(dev.lastError()));
        co_return 1;
    }
    kes::Store::setToken(dev.login());

    kes::InProcessHost host(QCoreApplication::instance());

    kes::ShellState shell;
    Recorder recorder(shell);
    const kes::Core core = shell.core();
    core->me = co_await kes::Api::me();
    if (!core->me) {
        std::fprintf(stderr, "not signed in\n");
        co_return 1;
    }

    std::printf("whole connect on the stand-in, time scale %.2f\n\n", kes::time::scale());
    auto once = [&](QString node) -> QCoro::Task<Run> {
        recorder.begin();
        co_await kes::shell::connect(core, node);
        co_return recorder.end(core->vpnState == kes::VpnState::connected);
    };
    auto stop = [&]() -> QCoro::Task<Run> {
        recorder.begin();
        co_await kes::shell::disconnect(core);
        co_return recorder.end(core->vpnState == kes::VpnState::disconnected);
    };

    printRun("tunnel, first use (downloads wireguard.exe)", co_await once(QStringLiteral("hk-1")));
    printRun("disconnect", co_await stop());
    printRun("fallback, first use (downloads sing-box.exe)", co_await once(QStringLiteral("lo-3")));
    printRun("disconnect", co_await stop());
    std::printf("\n");

    const std::vector<std::pair<const char*, QString>> roads = {
        {"tunnel, exit moves (hk-1)", QStringLiteral("hk-1")},
        {"tunnel fails its exit check -> fallback", QStringLiteral("lo-3")},
        {"proxy-only line (tcp-1)", QStringLiteral("tcp-1")},
    };
    for (const auto& [label, node] : roads) {
        std::vector<Run> connects, stops;
        for (int i = 0; i < runs; ++i) {
            connects.push_back(co_await once(node));
            stops.push_back(co_await stop());
        }
        printMedians(label, connects);
        printMedians("  its disconnect", stops);
    }
    co_return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    QTemporaryDir root;
    for (const char* d : {"data", "state", "config"})
        QDir().mkpath(root.filePath(d));
    qputenv("XDG_DATA_HOME", root.filePath("data").toUtf8());
    qputenv("XDG_STATE_HOME", root.filePath("state").toUtf8());
    qputenv("XDG_CONFIG_HOME", root.filePath("config").toUtf8());
    {
        QTcpServer s; // a port of its own, so a bench run never meets another proxy
        s.listen(QHostAddress::LocalHost, 0);
        qputenv("KES_LOCAL_PROXY_PORT", QByteArray::number(s.serverPort()));
    }
    return QCoro::waitFor(bench(runs));
}
