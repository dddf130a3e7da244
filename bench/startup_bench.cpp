// Start-up figures of the real program under X (Xvfb when there is no display): process start to
// the first frame of the login screen and of the signed-in frame (median, min and max of the
// runs), its resident memory once started, and its CPU while connected and idle (all threads).
// The program runs against a devservice of its own, at real time, from temporary folders. Xvfb
// has no GPU: left to itself the program then takes Qt Quick's software scene graph; the figures
// are also given with OpenGL forced (QSG_RHI_BACKEND=opengl: Mesa's software rasteriser, as
// before that choice) for comparison. Each line says which scene graph the window reported.
//   kes_startup_bench [runs] [idle seconds]      (default 10 runs, 60 s idle)
#include "bench/goal.h"
#include "bench/load_note.h"
#include "bench/resident_memory.h"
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
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFrameLimitMs = 30000;

// The scene graph of a run: the program's own choice, or OpenGL forced.
struct Backend {
    const char* label;
    const char* variable; // set for the run, with `value`; none for the program's own choice
    const char* value;
};
const Backend kOwnChoice{"its own choice", nullptr, nullptr};
const Backend kOpenGl{"OpenGL forced", "QSG_RHI_BACKEND", "opengl"};
Backend gBackend = kOwnChoice;
// What the window reported drawing with in the last run.
QByteArray gSceneGraph;

QProcessEnvironment programEnvironment(const QTemporaryDir& home, const char* firstFrame) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only the run's own choice: nothing inherited decides for it.
    env.remove(QStringLiteral("QT_QUICK_BACKEND"));
    env.remove(QStringLiteral("QSG_RHI_BACKEND"));
    if (gBackend.variable)
        env.insert(QLatin1String(gBackend.variable), QLatin1String(gBackend.value));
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
        if (out.contains("\"firstFrame\"")) {
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            const int at = out.indexOf("\"sceneGraph\":\"");
            const QByteArray rest = at < 0 ? QByteArray("?\"") : out.mid(at + 14);
            gSceneGraph = rest.left(rest.indexOf('"'));
            return ms;
        }
        if (p.state() == QProcess::NotRunning)
            break;
    }
    return -1;
}

void printRuns(const char* label, std::vector<double> ms, double goalMs) {
    std::sort(ms.begin(), ms.end());
    if (ms.empty() || ms.front() < 0) {
        std::printf("%s (%s): the first frame never came\n", label, gBackend.label);
        return;
    }
    const double median = ms.size() % 2 ? ms[ms.size() / 2] : (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2;
    const std::string goal =
        gBackend.variable
            ? std::string(kes::bench::kNoGoal)
            : kes::bench::goal("median under " + std::to_string(int(goalMs)) + " ms", median < goalMs);
    std::printf("%s (%s: %s): median %.0f ms, min %.0f ms, max %.0f ms (%zu runs) %s\n", label,
                gBackend.label, gSceneGraph.constData(), median, ms.front(), ms.back(), ms.size(),
                goal.c_str());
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
        std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                                const_cast<char*>("-s"), const_cast<char*>("-screen 0 1600x900x24")};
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
    std::printf("start-up under X (%s)\n", kes::bench::loadNote().c_str());
    for (const Backend& backend : {kOwnChoice, kOpenGl}) {
        gBackend = backend;
        printRuns("first frame of the login screen", startRuns(signedOut, runs), 500);
        printRuns("first frame of the signed-in frame", startRuns(home, runs), 350);
    }

    // Connected through kesctl (the tunnel service stays up), then the program adopts it.
    gBackend = kOwnChoice;
    if (!kesctl(home, {QStringLiteral("connect"), QStringLiteral("auto")})) {
        std::printf("startup: kesctl connect failed\n");
        return 1;
    }
    for (const Backend& backend : {kOpenGl, kOwnChoice}) {
        gBackend = backend;
        QProcess p;
        p.setProcessEnvironment(programEnvironment(home, "report"));
        if (timeToFirstFrame(p) < 0) {
            std::printf("startup: the window did not come up\n");
            return 1;
        }
        QThread::sleep(3); // the account, the lines and the host's status arrive
        const double residentMb = kes::bench::residentKb(p.processId()) / 1024.0;
        const std::string goal = backend.variable ? std::string(kes::bench::kNoGoal)
                                                  : kes::bench::goal("under 100 MB", residentMb < 100);
        std::printf("resident memory after start, signed in and connected (%s: %s): %.1f MB %s\n",
                    backend.label, gSceneGraph.constData(), residentMb, goal.c_str());
        std::fflush(stdout);
        if (backend.variable) {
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
