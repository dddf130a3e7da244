// kes_component_bench: the component download (Kernel.ensureSingbox: streamed to disk, SHA-256
// on the way, renamed into place) of the 80 MB sing-box stand-in from a devservice on loopback,
// against curl fetching the same URL in the same run. Prints throughput of both, their ratio and
// the peak RSS rise of this process while it downloads. Not a test; nothing is judged.
//   kes_component_bench [rounds]
#include "app/build_settings.h"
#include "bench/goal.h"
#include "app/services/kernel.h"
#include "app/services/kernel_error.h"
#include "app/services/vpn_channel.h"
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
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// kB of a field of /proc/self/status ("VmRSS", "VmHWM").
long statusKb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Sets the peak (VmHWM) back to the current RSS, so the next peak belongs to what follows.
bool resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QCoro::Task<QString> ensureFallback() {
    try {
        co_await kes::Kernel::ensureSingbox({});
    } catch (const kes::KernelError& e) {
        co_return e.message();
    }
    co_return QString();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    QTemporaryDir work(QDir::currentPath() + QStringLiteral("/kes-bench-XXXXXX")); // same disk for both
    kes::test::DevService service;
    kes::test::DevService::Options options;
    options.downloadsDir = QStringLiteral(KES_COMPONENTS_DIR);
    if (!service.start({}, options)) {
        std::fprintf(stderr, "devservice: %s\n", qPrintable(service.lastError()));
        return 1;
    }
    const QString component = QStringLiteral(KES_COMPONENTS_DIR) + QStringLiteral("/sing-box.exe");
    const double megabytes = static_cast<double>(QFile(component).size()) / 1e6;
    const QString url = service.url(QStringLiteral("/downloads/sing-box.exe"));

    // A host that names the work folder and never has the component, so every round downloads.
    const std::string dir = work.path().toStdString();
    kes::InProcessMessenger messenger(kes::qtPoster(&app));
    messenger.setHandler(std::string(kes::vpn::kChannel),
                         [dir](const kes::Bytes& message, kes::ReplyFn reply) {
                             const auto call = kes::decodeCall(message);
                             if (call && kes::vpn::methodNamed(call->method) == kes::vpn::Method::KernelDir)
                                 reply(kes::encodeAnswer(kes::Answer::success(kes::Value(dir))));
                             else
                                 reply(kes::encodeAnswer(kes::Answer::success(kes::Value(false))));
                         });
    kes::bindLibraryVpnChannel(&messenger);
    const QString placed = work.filePath(QStringLiteral("sing-box.exe"));
    const QString curlOut = work.filePath(QStringLiteral("curl.bin"));

    std::printf("component download: %s, %.1f MB, %d rounds, curl and Kernel.ensureSingbox taking turns\n",
                qPrintable(url), megabytes, rounds);
    std::vector<double> curlRates, ourRates;
    double curlTotal = 0, ourTotal = 0, curlFirstTotal = 0, ourFirstTotal = 0;
    long coldRiseKb = -1, warmRiseKb = 0;
    const auto runCurl = [&]() -> double {
        QFile::remove(curlOut);
        QProcess curl;
        const QStringList args{"-sS", "--fail", "--cacert", service.caPath(), "-o", curlOut, url};
        QElapsedTimer t;
        t.start();
        curl.start(QStringLiteral("curl"), args);
        if (!curl.waitForFinished(120'000) || curl.exitCode() != 0) {
            std::fprintf(stderr, "curl failed: %s\n", curl.readAllStandardError().constData());
            return -1;
        }
        return static_cast<double>(t.nsecsElapsed()) / 1e9;
    };
    long rise = 0;
    const auto runKernel = [&]() -> double {
        QFile::remove(placed);
        const long before = statusKb("VmRSS");
        resetPeak();
        QElapsedTimer t;
        t.start();
        const QString failure = QCoro::waitFor(ensureFallback());
        const double seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
        rise = std::max(0L, statusKb("VmHWM") - before);
        if (!failure.isEmpty() || QFile(placed).size() != QFile(component).size()) {
            std::fprintf(stderr, "download failed: %s\n", qPrintable(failure));
            return -1;
        }
        return seconds;
    };
    for (int round = 0; round <= rounds; ++round) { // round 0 warms both up and is not counted
        // Alternate who goes first, so neither always meets the other's disk write-back.
        const bool kernelFirst = round % 2 == 1;
        double ourSeconds = kernelFirst ? runKernel() : 0;
        const double curlSeconds = runCurl();
        if (!kernelFirst)
            ourSeconds = runKernel();
        if (ourSeconds < 0 || curlSeconds < 0)
            return 1;
        if (round == 0) {
            coldRiseKb = rise;
            continue;
        }
        warmRiseKb = std::max(warmRiseKb, rise);
        curlTotal += curlSeconds;
        ourTotal += ourSeconds;
        (kernelFirst ? ourFirstTotal : curlFirstTotal) += kernelFirst ? ourSeconds : curlSeconds;
        curlRates.push_back(megabytes / curlSeconds);
        ourRates.push_back(megabytes / ourSeconds);
        std::printf("  round %d: curl %.0f MB/s, Kernel %.0f MB/s (digest checked), peak RSS rise %.1f MB %s\n",
                    round, megabytes / curlSeconds, megabytes / ourSeconds, static_cast<double>(rise) / 1024.0,
                    kes::bench::kNoGoal);
    }
    // Whoever goes second in a round tends to be faster here, so the turns are even and the ratio
    // is over the whole time; the ratio of the first runs alone is printed beside it.
    const int kernelFirsts = (rounds + 1) / 2, curlFirsts = rounds / 2;
    std::printf("median: curl %.0f MB/s, Kernel %.0f MB/s %s\n", median(curlRates), median(ourRates),
                kes::bench::kNoGoal);
    const double ratio = curlTotal / ourTotal;
    std::printf("throughput ratio Kernel/curl over all rounds: %.2f", ratio);
    if (curlFirsts > 0)
        std::printf("; each running first: %.2f",
                    (curlFirstTotal / curlFirsts) / (ourFirstTotal / kernelFirsts));
    std::printf(" %s\n", kes::bench::goal(">= 0.95 over all rounds", ratio >= 0.95).c_str());
    const double warmMb = static_cast<double>(warmRiseKb) / 1024.0;
    std::printf("peak RSS rise while downloading: %.1f MB warm, %.1f MB on the first download %s\n", warmMb,
                static_cast<double>(coldRiseKb) / 1024.0, kes::bench::goal("< 10 MB warm", warmMb < 10).c_str());
    kes::bindLibraryVpnChannel(nullptr);
    return 0;
}
