// Start-up figures of the real program under X (Xvfb when there is no display): process start to
// the first frame of the login screen and of the signed-in frame (median, min and max of the
// runs), its resident memory once started, and its CPU while connected and idle (all threads).
// The program runs against a devservice of its own, at real time, from temporary folders. Xvfb
// has no GPU: Qt's default scene graph then draws with OpenGL through Mesa's software
// rasteriser, whose start costs most of the time, so the figures are also given with Qt Quick's
// own software renderer (QT_QUICK_BACKEND=software).
//   kes_startup_bench [runs] [idle seconds]      (default 10 runs, 60 s idle)
#include "bench/resident_memory.h"
#include "bench/goal.h"
#include "tests/support/dev_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFrameLimitMs = 30000;

// The scene graph of a run: Qt's default, or its software renderer.
const char* gBackend = "";

QProcessEnvironment programEnvironment(const QTemporaryDir& home, const char* firstFrame) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (gBackend[0])
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QLatin1String(gBackend));
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        env.insert(QLatin1String(v), home.filePath(QLatin1String(v)));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("KES_FAKE_ELEVATED"), QStringLiteral("1"));
    env.insert(QStringLiteral("KES_FIRST_FRAME"), QLatin1String(firstFrame));
    env.remove(QStringLiteral("KES_TIME_SCALE"));
    return env;
}

// Milliseconds from the start of the process to its first drawn frame; -1 when it never came.
double timeToFirstFrame(QProcess& p) {
    QElapsedTimer clock;
    clock.start();
    p.start(QStringLiteral(KES_KESTREL_PATH), {});
    QByteArray out;
    while (clock.elapsed() < kFrameLimitMs) {
        p.waitForReadyRead(50);
        out += p.readAllStandardOutput();
        if (out.contains("\"firstFrame\""))
            return double(clock.nsecsElapsed()) / 1e6;
        if (p.state() == QProcess::NotRunning)
            break;
    }
    return -1;
}

void printRuns(const char* label, std::vector<double> ms) {
    const char* backend = gBackend[0] ? gBackend : "default";
    std::sort(ms.begin(), ms.end());
    if (ms.empty() || ms.front() < 0) {
        std::printf("%s (%s): the first frame never came\n", label, backend);
        return;
    }
    const double median = ms.size() % 2 ? ms[ms.size() / 2] : (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2;
    std::printf("%s (%s): median %.0f ms, min %.0f ms, max %.0f ms (%zu runs) %s\n", label, backend, median,
                ms.front(), ms.back(), ms.size(), kes::bench::goal("median under 500 ms", median < 500).c_str());
    std::fflush(stdout);
}

std::vector<double> startRuns(const QTemporaryDir& home, int runs) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        p.setProcessEnvironment(programEnvironment(home, "close"));
        ms.push_back(timeToFirstFrame(p));
        if (!p.waitForFinished(kFrameLimitMs))
            p.kill();
        p.waitForFinished();
    }
    return ms;
}


// User plus system time of every thread of the process, in clock ticks.
long long cpuTicks(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLongLong() + fields.value(12).toLongLong(); // utime, stime
}

bool kesctl(const QTemporaryDir& home, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = programEnvironment(home, "");
    env.insert(QStringLiteral("KES_PASSWORD"), QLatin1String(kes::test::DevService::demoPassword));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KES_KESCTL_PATH), args);
    return p.waitForFinished(120000) && p.exitCode() == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        // Under a virtual display of its own.
        std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                                const_cast<char*>("-screen 0 1600x900x24")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("xvfb-run", args.data());
        std::perror("kes_startup_bench: xvfb-run");
        return 1;
    }
    QCoreApplication app(argc, argv);
    const int runs = app.arguments().value(1, QStringLiteral("10")).toInt();
    const int idleSeconds = app.arguments().value(2, QStringLiteral("60")).toInt();

    kes::test::DevService service;
    if (!service.start()) {
        std::printf("startup: skipped (the devservice did not start: %s)\n", qPrintable(service.lastError()));
        return 1;
    }
    QTemporaryDir signedOut;
    QTemporaryDir home;
    if (!kesctl(home, {QStringLiteral("login"), QLatin1String(kes::test::DevService::demoEmail)})) {
        std::printf("startup: kesctl login failed\n");
        return 1;
    }
    for (const char* backend : {"", "software"}) {
        gBackend = backend;
        printRuns("first frame of the login screen", startRuns(signedOut, runs));
        printRuns("first frame of the signed-in frame", startRuns(home, runs));
    }

    // Connected through kesctl (the tunnel service stays up), then the program adopts it.
    gBackend = "";
    if (!kesctl(home, {QStringLiteral("connect"), QStringLiteral("auto")})) {
        std::printf("startup: kesctl connect failed\n");
        return 1;
    }
    for (const char* backend : {"software", ""}) {
        gBackend = backend;
        QProcess p;
        p.setProcessEnvironment(programEnvironment(home, "report"));
        if (timeToFirstFrame(p) < 0) {
            std::printf("startup: the window did not come up\n");
            return 1;
        }
        QThread::sleep(3); // the account, the lines and the host's status arrive
        const double residentMb = kes::bench::residentKb(p.processId()) / 1024.0;
        std::printf("resident memory after start, signed in and connected (%s): %.1f MB %s\n",
                    backend[0] ? backend : "default", residentMb,
                    kes::bench::goal("under 100 MB", residentMb < 100).c_str());
        std::fflush(stdout);
        if (backend[0]) {
            p.kill();
            p.waitForFinished();
            continue;
        }
        const long long before = cpuTicks(p.processId());
        QElapsedTimer idle;
        idle.start();
        QThread::sleep(static_cast<unsigned long>(idleSeconds));
        const long long after = cpuTicks(p.processId());
        const double seconds = double(idle.nsecsElapsed()) / 1e9;
        const double cpu = double(after - before) / double(sysconf(_SC_CLK_TCK)) / seconds * 100.0;
        std::printf("CPU while connected and idle for %.0f s: %.2f %% (all threads) %s\n", seconds, cpu,
                    kes::bench::goal("under 0.3 %", cpu < 0.3).c_str());
        p.kill();
        p.waitForFinished();
    }
    kesctl(home, {QStringLiteral("disconnect")});
    return 0;
}
