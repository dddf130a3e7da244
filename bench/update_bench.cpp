#include "bench/benches.h"
#include "bench/goal.h"

#include "app/services/updates/update_digest.h"
#include "app/services/updates/update_download.h"
#include "app/services/updates/updater.h"
#include "tests/support/dev_service.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace kes::bench {

namespace {
constexpr qint64 kMiB = 1024 * 1024;
constexpr int kRounds = 5;

// Resident set figures of this process in KiB from /proc (Linux); -1 where there is none.
long statusKiB(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(static_cast<int>(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}
// Starts a new peak: the kernel sets the high-water mark back to the current size.
void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs a program to its end; its wall time in ms, or -1.
double timed(const QString& program, const QStringList& args) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

struct Ours {
    double transferMs = -1; // request to the last piece on disk
    double totalMs = -1;    // including the digest check
};

Ours download(const UpdateInfo& info, const QString& dir) {
    Ours out;
    QElapsedTimer t;
    auto task = [&]() -> QCoro::Task<void> {
        t.start();
        try {
            const QString file = co_await update::download(info, dir, [&](qint64 r, qint64 total) {
                if (total > 0 && r >= total)
                    out.transferMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
            });
            out.totalMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
            QFile::remove(file);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "download failed: %s\n", e.what());
        }
    };
    QCoro::waitFor(task());
    return out;
}
} // namespace

bool updateFigures() {
    test::DevService service;
    const qint64 size = 50 * kMiB;
    const QJsonObject state{
        {"version",
         QJsonObject{{"version", "1.3.0"},
                     {"windows", QJsonObject{{"file", "Kestrel-bench.exe"}, {"size", size}, {"seed", 9}}}}}};
    if (!service.start(state)) {
        std::fprintf(stderr, "devservice: %s\n", qPrintable(service.lastError()));
        return false;
    }
    const std::optional<UpdateInfo> info = QCoro::waitFor(Updater::check());
    if (!info) {
        std::fprintf(stderr, "no update offered by the devservice\n");
        return false;
    }
    QTemporaryDir dir;

    // Download of 50 MB: ours against curl, alternating, same URL, both writing a file.
    std::vector<double> ours, oursTotal, curl, curlMd5;
    long peakRise = 0;
    for (int round = 0; round < kRounds; ++round) {
        const double c = timed(QStringLiteral("curl"), {"-s", "-f", "--cacert", service.caPath(), "-o",
                                                        dir.filePath("curl.bin"), info->url});
        const double m = timed(QStringLiteral("md5sum"), {dir.filePath("curl.bin")});
        QFile::remove(dir.filePath("curl.bin"));
        if (m < 0)
            return false;
        curlMd5.push_back(c + m);
        const long before = statusKiB("VmRSS:");
        resetPeak();
        const Ours o = download(*info, dir.path());
        const long peak = statusKiB("VmHWM:");
        if (before >= 0 && peak >= 0)
            peakRise = std::max(peakRise, peak - before);
        if (c < 0 || o.transferMs < 0)
            return false;
        curl.push_back(c);
        ours.push_back(o.transferMs);
        oursTotal.push_back(o.totalMs);
    }
    const double mb = static_cast<double>(size) / 1e6;
    const double oursMs = median(ours), curlMs = median(curl), totalMs = median(oursTotal);
    std::printf("Update download of %.0f MB from the devservice (median of %d):\n", mb, kRounds);
    std::printf("  ours  %.0f ms (%.0f MB/s) to the last byte, %.0f ms with the MD5+SHA-256 check %s\n", oursMs,
                mb / oursMs * 1000, totalMs, kNoGoal);
    std::printf("  curl  %.0f ms (%.0f MB/s) %s\n", curlMs, mb / curlMs * 1000, kNoGoal);
    std::printf("  ratio ours/curl speed %.2f %s\n", curlMs / oursMs, kNoGoal);
    const double ratio = median(curlMd5) / totalMs;
    std::printf("  with the check: ours %.0f ms, curl && md5sum %.0f ms, ratio %.2f %s\n", totalMs,
                median(curlMd5), ratio, goal(">= 0.95", ratio >= 0.95).c_str());
    const double riseMb = static_cast<double>(peakRise) / 1024.0;
    std::printf("  peak RSS rise during a download %.1f MB %s\n", riseMb, goal("< 10 MB", riseMb < 10).c_str());

    // MD5 of 80 MB: ours against md5sum, on the same file.
    const QString file = dir.filePath("digest.bin");
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        QByteArray block(kMiB, Qt::Uninitialized);
        quint32 x = 7;
        for (char& ch : block) {
            x = x * 1664525u + 1013904223u;
            ch = static_cast<char>(x >> 24);
        }
        for (int i = 0; i < 80; ++i) {
            block[0] = static_cast<char>(i);
            f.write(block);
        }
    }
    std::vector<double> md5Ours, md5Sum;
    long md5Rise = 0;
    for (int round = 0; round < kRounds; ++round) {
        md5Sum.push_back(timed(QStringLiteral("md5sum"), {file}));
        const long before = statusKiB("VmRSS:");
        resetPeak();
        QElapsedTimer t;
        t.start();
        const update::FileDigests d = update::fileDigests(file, false);
        md5Ours.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        md5Rise = std::max(md5Rise, statusKiB("VmHWM:") - before);
        if (d.md5.isEmpty())
            return false;
    }
    const double m1 = median(md5Ours), m2 = median(md5Sum);
    const double md5RiseMb = static_cast<double>(md5Rise) / 1024.0;
    std::printf("MD5 of 80 MiB (median of %d): ours %.0f ms (%.0f MB/s), md5sum %.0f ms (%.0f MB/s), "
                "ratio %.2f %s, peak RSS rise %.1f MB %s\n",
                kRounds, m1, 83.886 / m1 * 1000, m2, 83.886 / m2 * 1000, m2 / m1,
                goal(">= 0.9", m2 / m1 >= 0.9).c_str(), md5RiseMb, goal("< 10 MB", md5RiseMb < 10).c_str());
    return true;
}

} // namespace kes::bench
