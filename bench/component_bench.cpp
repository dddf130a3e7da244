// The component download (Kernel.ensureSingbox: streamed to disk, SHA-256 on the way, renamed
// into place) of the 80 MB sing-box stand-in from a devservice on loopback, against `curl -o`
// fetching the same URL in the same run, taking turns.
#include "app/services/kernel.h"
#include "app/services/kernel_error.h"
#include "app/services/vpn_channel.h"
#include "bench/benches.h"
#include "bench/download_figures.h"
#include "bench/goal.h"
#include "bench/load_note.h"
#include "channel/envelope.h"
#include "channel/in_process_messenger.h"
#include "channel/qt/qt_poster.h"
#include "channel/vpn_contract.h"
#include "tests/support/dev_service.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace kes::bench {

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QCoro::Task<QString> ensureFallback() {
    try {
        co_await Kernel::ensureSingbox({});
    } catch (const KernelError& e) {
        co_return e.message();
    }
    co_return QString();
}

} // namespace

bool componentFigures(int rounds) {
    QTemporaryDir work(QDir::currentPath() + QStringLiteral("/kes-bench-XXXXXX")); // same disk for both
    test::DevService service;
    test::DevService::Options options;
    options.downloadsDir = QStringLiteral(KES_COMPONENTS_DIR);
    if (!service.start({}, options)) {
        std::fprintf(stderr, "devservice: %s\n", qPrintable(service.lastError()));
        return false;
    }
    const QString component = QStringLiteral(KES_COMPONENTS_DIR) + QStringLiteral("/sing-box.exe");
    const qint64 size = QFile(component).size();
    const double megabytes = static_cast<double>(size) / 1e6;
    const QString url = service.url(QStringLiteral("/downloads/sing-box.exe"));

    // A host that names the work folder and never has the component, so every round downloads.
    const std::string dir = work.path().toStdString();
    InProcessMessenger messenger(qtPoster(QCoreApplication::instance()));
    messenger.setHandler(std::string(vpn::kChannel), [dir](const Bytes& message, ReplyFn reply) {
        const auto call = decodeCall(message);
        if (call && vpn::methodNamed(call->method) == vpn::Method::KernelDir)
            reply(encodeAnswer(Answer::success(Value(dir))));
        else
            reply(encodeAnswer(Answer::success(Value(false))));
    });
    bindLibraryVpnChannel(&messenger);
    const QString placed = work.filePath(QStringLiteral("sing-box.exe"));
    const QString curlOut = work.filePath(QStringLiteral("curl.bin"));

    std::printf("Component download of %.1f MB from the devservice (%d rounds, Kernel.ensureSingbox and "
                "curl -o taking turns; %s):\n",
                megabytes, rounds, loadNote().c_str());
    std::vector<double> curlRates, ourRates;
    double curlTotal = 0, ourTotal = 0;
    long coldRiseKiB = -1, warmRiseKiB = 0, rise = 0;
    const auto runKernel = [&]() -> double {
        QFile::remove(placed);
        const long before = residentKiB();
        resetPeakMemory();
        QElapsedTimer t;
        t.start();
        const QString failure = QCoro::waitFor(ensureFallback());
        const double seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
        rise = std::max(0L, peakResidentKiB() - before);
        if (!failure.isEmpty() || QFile(placed).size() != size) {
            std::fprintf(stderr, "download failed: %s\n", qPrintable(failure));
            return -1;
        }
        return seconds;
    };
    bool ok = true;
    for (int round = 0; round <= rounds && ok; ++round) { // round 0 warms both up and is not counted
        // Whoever goes second in a round tends to be faster here, so the turns alternate.
        const bool kernelFirst = round % 2 == 1;
        double ours = kernelFirst ? runKernel() : 0;
        const double curl = curlSeconds(url, service.caPath(), curlOut);
        if (!kernelFirst)
            ours = runKernel();
        ok = ours > 0 && curl > 0;
        if (!ok || round == 0) {
            coldRiseKiB = rise;
            continue;
        }
        warmRiseKiB = std::max(warmRiseKiB, rise);
        curlTotal += curl;
        ourTotal += ours;
        curlRates.push_back(megabytes / curl);
        ourRates.push_back(megabytes / ours);
    }
    bindLibraryVpnChannel(nullptr);
    if (!ok)
        return false;
    std::printf(
        "  in this process, warm: median: Kernel %.0f MB/s with its digest checked, curl -o %.0f MB/s %s\n",
        median(ourRates), median(curlRates), kNoGoal);
    const double ratio = curlTotal / ourTotal;
    std::printf("  in this process, warm: component download + verify / curl -o, over all rounds: %.2f %s\n",
                ratio, goal(">= 0.95", ratio >= 0.95).c_str());
    const double warmMb = static_cast<double>(warmRiseKiB) / 1024.0;
    std::printf(
        "  peak RSS rise while downloading: %.1f MB warm %s, %.1f MB on the first download (TLS set up) "
        "%s\n",
        warmMb, goal("< 10 MB", warmMb < 10).c_str(), static_cast<double>(coldRiseKiB) / 1024.0, kNoGoal);
    return wholeProcessFigures({QStringLiteral("component"), QStringLiteral("proxy")}, url, service.caPath(),
                               megabytes, rounds);
}

} // namespace kes::bench
