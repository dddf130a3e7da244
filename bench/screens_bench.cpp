// The screens' figures, offscreen with the software renderer, against the devservice and the
// real host core: the first frame of the login screen and of the frame from the start of the
// root; then, for each line count asked for, the lines page: frame times while it scrolls end
// to end (up to 2,000 lines), far jumps (to the end, back to the top, to the middle, by the
// scroll bar, by the keyboard) with the resident memory before and after them, list resets
// with the memory they leave, and the frames a status tick draws when nothing changed.
//   kes_screens_bench [lines ...]      (default 2000)
//   kes_screens_bench connected         CPU while connected with the home card shown, 30 s
#include "app/shell/shell_state.h"
#include "app/timing.h"
#include "bench/goal.h"
#include "bench/load_note.h"
#include "bench/resident_memory.h"
#include "tests/support/view_rig.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <string_view>
#include <sys/resource.h>
#include <vector>

using kes::test::ViewRig;

namespace {

constexpr double kFrameGoalMs = 16;
double gStepOnlyMs = 0;
double gLastStepMs = 0; // of the last stepToFrameMs: the step and its events, before the frame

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

QList<QJsonObject> manyLines(int count, int generation = 0) {
    static const char* const regions[] = {"香港", "美国", "日本", "新加坡", "德国", "英国", "韩国", "台湾"};
    QList<QJsonObject> nodes;
    nodes.reserve(count);
    for (int i = 0; i < count; ++i) {
        nodes.append(
            QJsonObject{{"id", QStringLiteral("n%1").arg(i)},
                        {"name", QStringLiteral("线路 %1").arg(i, 4, 10, QLatin1Char('0'))},
                        {"endpoint", QStringLiteral("127.0.1.%1").arg(1 + i % 50)}, // 50 distinct pings
                        {"region", QString::fromUtf8(regions[i % 8])},
                        {"desc", QStringLiteral("第 %1 号线路 %2").arg(i).arg(generation)},
                        {"exit_ip", "203.0.113.9"}});
    }
    return nodes;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

double residentMb() {
    return static_cast<double>(kes::bench::residentKb()) / 1024.0;
}

// The time from the start of `step` to the end of the frame that shows it: the step's own work
// (a view that moves builds its rows at once), the events it posted, then one whole frame
// (polish, sync, render, swap), asked for at once rather than at the next display tick. Negative
// when no frame came.
double stepToFrameMs(ViewRig& rig, const std::function<void()>& step) {
    bool swapped = false;
    auto c = QObject::connect(&rig.window, &QQuickWindow::frameSwapped, &rig.window, [&] { swapped = true; });
    QElapsedTimer t;
    t.start();
    step();
    gStepOnlyMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    QCoreApplication::processEvents();
    const qint64 stepped = t.nsecsElapsed();
    rig.window.update();
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&rig.window, &request);
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    gLastStepMs = static_cast<double>(stepped) / 1e6;
    QObject::disconnect(c);
    return swapped ? ms : -1;
}

QQuickItem* scrollBarOf(QQuickItem* list) {
    for (QQuickItem* child : list->childItems())
        if (child->inherits("QQuickScrollBar"))
            return child;
    return nullptr;
}

// The rows the list holds: the tiles in view and in its cache, and those kept for reuse.
int tilesAlive(QQuickItem* item) {
    int n = item->objectName().startsWith(QLatin1String("line_")) ? 1 : 0;
    for (QQuickItem* child : item->childItems())
        n += tilesAlive(child);
    return n;
}

void scrollEndToEnd(ViewRig& rig, QQuickItem* list) {
    std::vector<double> frames;
    const double end = list->property("contentHeight").toDouble() - list->height();
    for (double y = 0; y <= end; y += 48) {
        const double ms = stepToFrameMs(rig, [&] { list->setProperty("contentY", y); });
        if (ms >= 0)
            frames.push_back(ms);
    }
    const double p99 = percentile(frames, 0.99);
    std::printf(
        "  scrolled end to end, 48 px a frame: %zu frames, p50 %.2f ms, p99 %.2f ms, max %.2f ms %s\n",
        frames.size(), percentile(frames, 0.5), p99, percentile(frames, 1),
        kes::bench::goal("p99 under 16 ms", p99 < kFrameGoalMs).c_str());
}

struct Jump {
    const char* name;
    std::function<void()> step;
    bool byScrollBar = false;
};

double prop(QQuickItem* list, const char* name) {
    return list->property(name).toDouble();
}

// A list view's own calls where it has them (it may have moved its origin), else the place.
void toPlace(QQuickItem* list, const char* viewCall, double fraction) {
    if (list->metaObject()->indexOfMethod(QByteArray(viewCall) + "()") >= 0) {
        QMetaObject::invokeMethod(list, viewCall);
        return;
    }
    list->setProperty("contentY",
                      prop(list, "originY") + fraction * (prop(list, "contentHeight") - list->height()));
}

// Far jumps of every kind, four rounds (32 jumps), then the scroll bar's handle dragged down and
// back in 80 moves; each timed from the jump to its frame on screen.
void jumps(ViewRig& rig, QQuickItem* list) {
    QQuickItem* bar = scrollBarOf(list);
    const auto barPoint = [&](double fraction) {
        return bar->mapToScene(QPointF(bar->width() / 2, bar->height() * fraction)).toPoint();
    };
    const std::vector<Jump> kinds{
        {"to the end", [&] { toPlace(list, "positionViewAtEnd", 1); }},
        {"back to the top", [&] { toPlace(list, "positionViewAtBeginning", 0); }},
        {"to the middle", [&] { toPlace(list, "", 0.5); }},
        // what a script, or a view that scrolls "to the top", sets
        {"to contentY 0", [&] { list->setProperty("contentY", 0.0); }},
        {"scroll bar pressed at 80 %",
         [&] { QTest::mousePress(&rig.window, Qt::LeftButton, {}, barPoint(0.8)); }, true},
        {"scroll bar dragged to 20 %", [&] { QTest::mouseMove(&rig.window, barPoint(0.2)); }, true},
        {"keyboard End", [&] { QTest::keyClick(&rig.window, Qt::Key_End); }},
        {"keyboard Home", [&] { QTest::keyClick(&rig.window, Qt::Key_Home); }},
    };
    std::vector<std::vector<double>> ms(kinds.size());
    std::vector<int> missed(kinds.size(), 0);
    list->forceActiveFocus();
    rig.settle(200);
    const double before = residentMb();
    const int tilesBefore = tilesAlive(list);
    QElapsedTimer all;
    all.start();
    int jumped = 0;
    bool gaveUp = false;
    const bool trace = qEnvironmentVariableIsSet("KES_BENCH_TRACE");
    for (int round = 0; round < 4 && !gaveUp; ++round) {
        for (size_t k = 0; k < kinds.size() && !gaveUp; ++k) {
            if (kinds[k].byScrollBar && !bar)
                continue;
            const double t = stepToFrameMs(rig, kinds[k].step);
            if (t < 0)
                ++missed[k];
            else
                ms[k].push_back(t);
            if (kinds[k].byScrollBar && k + 1 < kinds.size() && !kinds[k + 1].byScrollBar)
                QTest::mouseRelease(&rig.window, Qt::LeftButton, {}, barPoint(0.2));
            rig.settle(30); // the display tick's own frame, and what the step left for later
            ++jumped;
            if (trace)
                std::printf("    %s: %.1f ms (step %.1f ms, events %.1f ms), contentY %.0f originY %.0f "
                            "contentHeight %.0f, rows alive %d\n",
                            kinds[k].name, t, gStepOnlyMs, gLastStepMs - gStepOnlyMs, prop(list, "contentY"),
                            prop(list, "originY"), prop(list, "contentHeight"), tilesAlive(list));
            // a jump that freezes for seconds or eats gigabytes: enough is known
            gaveUp = t > 10000 || residentMb() > 6000;
        }
    }
    std::vector<double> drag;
    if (bar && !gaveUp) {
        QTest::mousePress(&rig.window, Qt::LeftButton, {}, barPoint(0.02));
        for (int i = 0; i <= 80; ++i) {
            const double f = i <= 40 ? 0.02 + 0.96 * i / 40.0 : 0.98 - 0.96 * (i - 40) / 40.0;
            const double t = stepToFrameMs(rig, [&] { QTest::mouseMove(&rig.window, barPoint(f)); });
            if (t >= 0)
                drag.push_back(t);
            rig.settle(5);
        }
        QTest::mouseRelease(&rig.window, Qt::LeftButton, {}, barPoint(0.02));
    }
    rig.settle(300);
    const double after = residentMb();
    std::printf("  far jumps (%d in %.1f s%s); time from the jump to its frame on screen:\n", jumped,
                static_cast<double>(all.elapsed()) / 1000.0,
                gaveUp ? ", stopped early: too slow or too big" : "");
    const auto line = [](const char* name, const std::vector<double>& v, int missedFrames) {
        const double max = percentile(v, 1);
        std::printf("    %-28s %3zu: p50 %8.2f ms, p99 %8.2f ms, max %8.2f ms%s %s\n", name, v.size(),
                    percentile(v, 0.5), percentile(v, 0.99), max,
                    missedFrames ? " (some moved nothing: no frame)" : "",
                    kes::bench::goal("max under 16 ms", !v.empty() && max < kFrameGoalMs).c_str());
    };
    for (size_t k = 0; k < kinds.size(); ++k)
        if (!ms[k].empty() || missed[k])
            line(kinds[k].name, ms[k], missed[k]);
    if (!drag.empty())
        line("scroll bar dragged, 80 moves", drag, 0);
    std::printf(
        "  resident memory before the jumps %.1f MB, after %.1f MB (%+.1f MB), rows alive %d -> %d %s\n",
        before, after, after - before, tilesBefore, tilesAlive(list),
        kes::bench::goal("within 10 MB", after - before <= 10).c_str());
}

// The heap's bytes in use, apart from what it keeps free for later.
double heapInUseMb() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / 1048576.0;
}

QJsonArray nodesJson(int lines, int generation) {
    QJsonArray nodes;
    for (const QJsonObject& o : manyLines(lines, generation))
        nodes.append(o);
    return nodes;
}

// A new node list with other records each time, as a refresh brings it: the reply's bytes read
// and the lines replaced. (The devservice takes no seed this large through its control API.)
void resets(ViewRig& rig, QQuickItem* list, int lines) {
    kes::ShellState* shell = rig.shell();
    const double before = residentMb();
    const double heapBefore = heapInUseMb();
    std::vector<double> ms;
    for (int i = 1; i <= 5; ++i) {
        QByteArray reply = QJsonDocument(QJsonObject{{"nodes", nodesJson(lines, i)}}).toJson();
        ms.push_back(stepToFrameMs(rig, [&] {
            const QByteArray bytes = std::move(reply); // gone with the step, as the refresh's own
            shell->core()->nodes = kes::NodeList::fromReply(QJsonDocument::fromJson(bytes).object());
            shell->publish();
        }));
        rig.settle(100);
    }
    rig.settle(500);
    const double after = residentMb();
    const double heapAfter = heapInUseMb();
    std::printf("  5 list resets (a reply with other lines): each to its frame p50 %.0f ms, max %.0f ms %s\n",
                percentile(ms, 0.5), percentile(ms, 1), kes::bench::kNoGoal);
    std::printf(
        "  resident memory before the resets %.1f MB, after %.1f MB (%+.1f MB; heap in use %+.1f MB), "
        "rows alive %d %s\n",
        before, after, after - before, heapAfter - heapBefore, tilesAlive(list),
        kes::bench::goal("within 10 MB", after - before <= 10).c_str());
}

bool linesPage(int lines) {
    kes::test::ViewRigOptions options;
    options.state = QJsonObject{{"nodes", nodesJson(lines, 0)}};
    options.fakePingDir = QStringLiteral(KES_FAKE_PING_DIR);
    qputenv("KES_SHOTS_PINGS", "");
    ViewRig rig(options);
    if (!rig.ready() || !rig.storeDemoToken() || !rig.load(QStringLiteral("/home")))
        return false;
    (void)QTest::qWaitFor(
        [&] { return rig.shell() && rig.shell()->lines()->rowCount() == lines && !rig.shell()->pinging(); },
        60000);
    rig.shell()->setProperty("tab", 1);
    rig.settle(300);
    QQuickItem* list = rig.item(QStringLiteral("linesList"));
    if (!list)
        return false;
    std::printf("lines page, %d lines (%s):\n", lines, kes::bench::loadNote().c_str());
    const double shown = residentMb();
    std::printf("  resident memory with the frame and the lines page shown: %.1f MB %s\n", shown,
                lines <= 2000 ? kes::bench::goal("under 120 MB at 2,000 lines", shown < 120).c_str()
                              : kes::bench::kNoGoal);
    std::fflush(stdout);
    if (lines <= 2000)
        scrollEndToEnd(rig, list);
    std::fflush(stdout);
    jumps(rig, list);
    std::fflush(stdout);
    resets(rig, list, lines);
    std::fflush(stdout);

    // Idle: the status ticks find the same state and draw nothing.
    int drawn = 0;
    QObject::connect(&rig.window, &QQuickWindow::frameSwapped, &rig.window, [&] { ++drawn; });
    rig.settle(500);
    drawn = 0;
    const int ticks = 5;
    rig.settle(ticks * kes::time::scaledMs(kes::timing::kStatusTick));
    std::printf("  status ticks with nothing changed: %d ticks, %d frames drawn %s\n", ticks, drawn,
                kes::bench::goal("0 frames", drawn == 0).c_str());
    std::fflush(stdout);
    return true;
}

// CPU time of this process (the client and the host core together) so far, in seconds.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Connected, the home card shown and nothing else happening, at the real clock
// ("kes_screens_bench connected"): the session figures' ticks (the host asked, the time redrawn)
// with the status ticks and exit checks of the guard are all the work, for 30 s; then 30 s with
// another page shown, where only the guard works.
bool connectedIdle() {
    ViewRig rig;
    if (!rig.ready() || !rig.storeDemoToken() || !rig.load(QStringLiteral("/home")))
        return false;
    if (!QTest::qWaitFor(
            [&] { return rig.shell() && rig.shell()->lines()->rowCount() > 0 && !rig.shell()->pinging(); },
            30000))
        return false;
    rig.click("connectButton");
    if (!QTest::qWaitFor(
            [&] { return rig.text("statusText") == QStringLiteral("已连接") && rig.shown("sessionTime"); },
            60000))
        return false;
    // the same 30 s with the home card shown (its figures tick) and with another page shown
    for (const bool home : {true, false}) {
        rig.shell()->setProperty("tab", home ? 0 : 5);
        rig.settle(1000);
        int drawn = 0;
        auto counting =
            QObject::connect(&rig.window, &QQuickWindow::frameSwapped, &rig.window, [&] { ++drawn; });
        const int ms = 30 * kes::time::scaledMs(kes::timing::kSessionFiguresTick);
        const double cpu0 = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        rig.settle(ms);
        const double share = (cpuSeconds() - cpu0) / (static_cast<double>(wall.elapsed()) / 1000.0) * 100.0;
        QObject::disconnect(counting);
        std::printf("connected, %s shown, 30 s: %d frames drawn, %.2f %% of a core (%s) %s\n",
                    home ? "the home card" : "the settings page", drawn, share,
                    kes::bench::loadNote().c_str(),
                    home ? kes::bench::goal("under 0.3 %", share < 0.3).c_str() : kes::bench::kNoGoal);
        std::fflush(stdout);
    }
    rig.shell()->setProperty("tab", 0);
    rig.settle(300);
    rig.click("connectButton");
    (void)QTest::qWaitFor([&] { return rig.text("statusText") == QStringLiteral("未连接"); }, 30000);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const bool connected = argc == 2 && std::string_view(argv[1]) == "connected";
    // Ticks and limits at a tenth, so a few status ticks take seconds, not half a minute; the
    // connected figure at the real clock.
    qputenv("KES_TIME_SCALE", connected ? "1" : "0.1");
    // Offscreen with the software renderer unless the environment says otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    if (connected)
        return connectedIdle() ? 0 : 1;
    std::vector<int> counts;
    for (const QString& a : app.arguments().mid(1)) {
        bool ok = false;
        const int n = a.toInt(&ok);
        if (!ok || n < 1) {
            std::fprintf(stderr, "usage: kes_screens_bench [lines ...]   (default 2000)\n");
            return 2;
        }
        counts.push_back(n);
    }
    if (counts.empty())
        counts.push_back(2000);

    {
        ViewRig rig;
        if (!rig.ready())
            return 1;
        const double login = firstFrameMs(rig, QStringLiteral("/login"));
        rig.unload();
        rig.storeDemoToken();
        const double frame = firstFrameMs(rig, QStringLiteral("/home"));
        std::printf("first frame from the root's start: login %.1f ms, signed-in frame %.1f ms %s\n", login,
                    frame, kes::bench::goal("under 300 ms each", login < 300 && frame < 300).c_str());
        std::fflush(stdout);
    }
    for (const int lines : counts)
        if (!linesPage(lines))
            return 1;
    return 0;
}
