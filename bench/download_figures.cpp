#include "bench/download_figures.h"

#include "bench/goal.h"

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
long statusKiB(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}
} // namespace

double commandSeconds(const QString& program, const QStringList& args, const QStringList& env) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    if (!env.isEmpty()) {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const QString& kv : env)
            e.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
        p.setProcessEnvironment(e);
    }
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(120'000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return -1;
    }
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

double curlSeconds(const QString& url, const QString& caPath, const QString& out) {
    QFile::remove(out);
    return commandSeconds(QStringLiteral("curl"), {"-sS", "--fail", "--cacert", caPath, "-o", out, url});
}

bool wholeProcessFigures(const QStringList& kesctlArgs, const QString& url, const QString& caPath,
                         double megabytes, int rounds) {
    QTemporaryDir work(QDir::currentPath() + QStringLiteral("/kes-bench-XXXXXX")); // same disk for both
    const QString curlOut = work.filePath(QStringLiteral("curl.bin"));
    std::vector<double> ours, curl;
    double oursTotal = 0, curlTotal = 0;
    for (int round = 0; round <= rounds; ++round) {
        QTemporaryDir home(work.filePath(QStringLiteral("home-XXXXXX")));
        QStringList env;
        for (const char* v :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "TMPDIR"}) {
            const QString dir = home.filePath(QLatin1String(v));
            QDir().mkpath(dir);
            env << QLatin1String(v) + QLatin1Char('=') + dir;
        }
        const bool oursFirst = round % 2 == 1; // whoever goes second tends to be faster here
        double o = oursFirst ? commandSeconds(QStringLiteral(KES_KESCTL_PATH), kesctlArgs, env) : 0;
        const double c = curlSeconds(url, caPath, curlOut);
        QFile::remove(curlOut);
        if (!oursFirst)
            o = commandSeconds(QStringLiteral(KES_KESCTL_PATH), kesctlArgs, env);
        if (o < 0 || c < 0)
            return false;
        if (round == 0)
            continue;
        ours.push_back(o);
        curl.push_back(c);
        oursTotal += o;
        curlTotal += c;
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double ratio = curlTotal / oursTotal;
    std::printf("  whole process, started cold each round (%d rounds): kesctl %s %.0f ms (%.0f MB/s), curl "
                "-o %.0f ms "
                "(%.0f MB/s); curl / kesctl over all rounds %.2f %s\n",
                rounds, qPrintable(kesctlArgs.join(QLatin1Char(' '))), median(ours) * 1000,
                megabytes / median(ours), median(curl) * 1000, megabytes / median(curl), ratio,
                goal(">= 0.95", ratio >= 0.95).c_str());
    return true;
}

void resetPeakMemory() {
    // The kernel sets the high-water mark back to the current size.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

long residentKiB() {
    return statusKiB("VmRSS");
}

long peakResidentKiB() {
    return statusKiB("VmHWM");
}

} // namespace kes::bench
