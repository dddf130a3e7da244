// The screens' figures, offscreen with the software renderer, against the devservice and the
// real host core: the first frame of the login screen and of the frame from the start of the
// root, frame times while the lines page with 2,000 lines scrolls end to end, the frames a
// status tick draws when nothing changed, and the resident memory with that frame shown.
#include "app/shell/shell_state.h"
#include "bench/goal.h"
#include "app/timing.h"
#include "bench/resident_memory.h"
#include "bench/figures.h"
#include "tests/support/view_rig.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QQuickItem>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

using kes::test::ViewRig;

namespace {

// The time from creating the root to its first frame on screen.
double firstFrameMs(ViewRig& rig, const QString& route) {
    QElapsedTimer t;
    qint64 first = -1;
    auto c = QObject::connect(&rig.window, &QQuickWindow::frameSwapped, &rig.window, [&] {
        if (first < 0)
            first = t.nsecsElapsed();
    });
    t.start();
    rig.load(route);
    (void)QTest::qWaitFor([&] { return first >= 0; }, 5000);
    QObject::disconnect(c);
    return static_cast<double>(first) / 1e6;
}

QJsonObject manyLines(int count) {
    static const char* const regions[] = {"香港", "美国", "日本", "新加坡", "德国", "英国", "韩国", "台湾"};
    QJsonArray nodes;
    for (int i = 0; i < count; ++i) {
        nodes.append(QJsonObject{
            {"id", QStringLiteral("n%1").arg(i)},
            {"name", QStringLiteral("线路 %1").arg(i, 4, 10, QLatin1Char('0'))},
            {"endpoint", QStringLiteral("127.0.1.%1").arg(1 + i % 50)}, // 50 distinct pings
            {"region", QString::fromUtf8(regions[i % 8])},
            {"desc", QStringLiteral("第 %1 号线路").arg(i)},
            {"exit_ip", "203.0.113.9"}});
    }
    return QJsonObject{{"nodes", nodes}};
}


double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

} // namespace

int main(int argc, char** argv) {
    // Ticks and limits at a tenth, so a few status ticks take seconds, not half a minute.
    qputenv("KES_TIME_SCALE", "0.1");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);

    {
        ViewRig rig;
        if (!rig.ready())
            return 1;
        const double login = firstFrameMs(rig, QStringLiteral("/login"));
        rig.unload();
        rig.storeDemoToken();
        const double frame = firstFrameMs(rig, QStringLiteral("/home"));
        std::printf("first frame from the root's start: login %.1f ms, signed-in frame %.1f ms %s\n", login, frame,
                    kes::bench::goal("under 300 ms each", login < 300 && frame < 300).c_str());
    }

    kes::test::ViewRigOptions options;
    options.state = manyLines(2000);
    options.fakePingDir = QStringLiteral(KES_FAKE_PING_DIR);
    qputenv("KES_SHOTS_PINGS", "");
    ViewRig rig(options);
    if (!rig.ready() || !rig.storeDemoToken() || !rig.load(QStringLiteral("/home")))
        return 1;
    (void)QTest::qWaitFor([&] { return rig.shell() && rig.shell()->lines()->rowCount() == 2000 && !rig.shell()->pinging(); },
                    30000);
    rig.shell()->setProperty("tab", 1);
    rig.settle(300);
    QQuickItem* list = rig.item(QStringLiteral("linesList"));
    if (!list)
        return 1;

    // One step of the scroll per frame, end to end: the time from the step to its frame on
    // screen (polish, sync, render), without the wait for the next display tick.
    std::vector<double> frames, latencies;
    QElapsedTimer t;
    QEventLoop loop;
    QObject::connect(&rig.window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    const double end = list->property("contentHeight").toDouble() - list->height();
    for (double y = 0; y <= end; y += 48) {
        list->setProperty("contentY", y);
        t.start();
        QCoreApplication::processEvents(); // the step's own events, before the frame is asked for
        rig.window.update();
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        qint64 frameStart = -1;
        auto c = QObject::connect(&rig.window, &QQuickWindow::afterAnimating, &rig.window,
                                  [&] { frameStart = t.nsecsElapsed(); });
        loop.exec();
        QObject::disconnect(c);
        const qint64 done = t.nsecsElapsed();
        frames.push_back(static_cast<double>(done - std::max<qint64>(frameStart, 0)) / 1e6);
        latencies.push_back(static_cast<double>(done) / 1e6);
    }
    const double p99 = percentile(frames, 0.99);
    std::printf("lines page, 2,000 lines scrolled end to end: %zu frames, p50 %.2f ms, p99 %.2f ms %s\n",
                frames.size(), percentile(frames, 0.5), p99, kes::bench::goal("p99 under 16 ms", p99 < 16).c_str());
    std::printf("  the same steps with the wait for the display tick: p50 %.2f ms, p99 %.2f ms %s\n",
                percentile(latencies, 0.5), percentile(latencies, 0.99), kes::bench::kNoGoal);
    const double residentMb = kes::bench::residentKb() / 1024.0;
    std::printf("resident memory with the frame and 2,000 lines: %.1f MB %s\n", residentMb,
                kes::bench::goal("under 120 MB", residentMb < 120).c_str());

    // Idle: the status ticks find the same state and draw nothing.
    int drawn = 0;
    QObject::connect(&rig.window, &QQuickWindow::frameSwapped, &rig.window, [&] { ++drawn; });
    rig.settle(500);
    drawn = 0;
    const int ticks = 5;
    rig.settle(ticks * kes::time::scaledMs(kes::timing::kStatusTick));
    std::printf("status ticks with nothing changed: %d ticks, %d frames drawn %s\n", ticks, drawn,
                kes::bench::goal("0 frames", drawn == 0).c_str());
    return 0;
}
