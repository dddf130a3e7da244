#include "bench/benches.h"
#include "bench/download_figures.h"
#include "bench/goal.h"
#include "bench/load_note.h"

#include "app/services/stream_digests.h"
#include "app/services/updates/update_download.h"
#include "app/services/updates/updater.h"
#include "tests/support/dev_service.h"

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
constexpr qint64 kMiB = 1024 * 1024;
constexpr int kRounds = 10;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Ours {
    double transferSeconds = -1; // request to the last piece on disk
    double totalSeconds = -1;    // including the digest check
};

Ours download(const UpdateInfo& info, const QString& dir) {
    Ours out;
    QElapsedTimer t;
    auto task = [&]() -> QCoro::Task<void> {
        t.start();
        try {
            const QString file = co_await update::download(info, dir, [&](qint64 r, qint64 total) {
                if (total > 0 && r >= total)
                    out.transferSeconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
            });
            out.totalSeconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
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
    const qint64 size = 80 * 1000 * 1000;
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
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/kes-bench-XXXXXX")); // same disk for both
    const QString curlOut = dir.filePath(QStringLiteral("curl.bin"));

    // Ours (download, MD5 and SHA-256 on the way) against curl -o followed by md5sum, taking turns
    // (whoever goes second in a round tends to be faster here); round 0 warms up, not counted.
    std::vector<double> ours, curl;
    double oursTotal = 0, curlMd5Total = 0;
    long peakRise = 0;
    for (int round = 0; round <= kRounds; ++round) {
        const bool oursFirst = round % 2 == 1;
        Ours o;
        const auto runOurs = [&] {
            const long before = residentKiB();
            resetPeakMemory();
            o = download(*info, dir.path());
            const long peak = peakResidentKiB();
            if (round > 0 && before >= 0 && peak >= 0)
                peakRise = std::max(peakRise, peak - before);
        };
        if (oursFirst)
            runOurs();
        const double c = curlSeconds(info->url, service.caPath(), curlOut);
        const double m = commandSeconds(QStringLiteral("md5sum"), {curlOut});
        QFile::remove(curlOut);
        if (!oursFirst)
            runOurs();
        if (c < 0 || m < 0 || o.transferSeconds < 0 || o.totalSeconds < 0)
            return false;
        if (round == 0)
            continue;
        ours.push_back(o.transferSeconds);
        curl.push_back(c);
        oursTotal += o.totalSeconds;
        curlMd5Total += c + m;
    }
    const double mb = static_cast<double>(size) / 1e6;
    std::printf(
        "Update download of %.0f MB from the devservice (%d rounds, ours and curl taking turns; %s):\n", mb,
        kRounds, loadNote().c_str());
    std::printf("  in this process, warm: median to the last byte: ours %.0f MB/s, curl -o %.0f MB/s %s\n",
                mb / median(ours), mb / median(curl), kNoGoal);
    std::printf(
        "  in this process, warm: all rounds with the check: ours %.0f ms each (MD5 + SHA-256 on the way), "
        "curl && md5sum %.0f ms %s\n",
        oursTotal / kRounds * 1000, curlMd5Total / kRounds * 1000, kNoGoal);
    const double ratio = curlMd5Total / oursTotal;
    std::printf(
        "  in this process, warm: update download + verify / curl && md5sum, over all rounds: %.2f %s\n",
        ratio, goal(">= 0.95", ratio >= 0.95).c_str());
    if (!wholeProcessFigures({QStringLiteral("update"), QStringLiteral("download")}, info->url,
                             service.caPath(), mb, kRounds))
        return false;
    const double riseMb = static_cast<double>(peakRise) / 1024.0;
    std::printf("  peak RSS rise during a download: %.1f MB %s\n", riseMb,
                goal("< 10 MB", riseMb < 10).c_str());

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
        md5Sum.push_back(commandSeconds(QStringLiteral("md5sum"), {file}) * 1000);
        const long before = residentKiB();
        resetPeakMemory();
        QElapsedTimer t;
        t.start();
        const FileDigests d = fileDigests(file, {.md5 = true});
        md5Ours.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        md5Rise = std::max(md5Rise, peakResidentKiB() - before);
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
