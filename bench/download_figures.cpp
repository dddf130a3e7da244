#include "bench/download_figures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <cstdio>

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

double commandSeconds(const QString& program, const QStringList& args) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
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
