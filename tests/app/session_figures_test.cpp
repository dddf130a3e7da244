// The home card's session figures: their rules (times, rates from counter readings, amounts,
// when to ask), and the panel over a scripted host and hand-moved clocks.
#include "app/shell/exit_verdict.h"
#include "app/shell/session_panel.h"
#include "app/shell/session_rules.h"

#include <QSignalSpy>
#include <QTest>

using namespace kes;

namespace {
Address a(const char* s) {
    return QString::fromLatin1(s);
}
} // namespace

class SessionFiguresTest : public QObject {
    Q_OBJECT

    // ---- the panel's world: a shell core, the host's next answer, two clocks
    Core core = std::make_shared<ShellCore>();
    std::optional<vpn::SessionStats> next;
    int asked = 0;
    qint64 wall = 1'700'000'000'000;
    qint64 steady = 0;

    SessionPanel::Sources sources() {
        return {[this]() -> QCoro::Task<std::optional<vpn::SessionStats>> {
                    ++asked;
                    co_return next;
                },
                [this] { return wall; }, [this] { return steady; }};
    }
    void connected(bool viaProxy = false) {
        core->vpnState = VpnState::connected;
        core->viaProxy = viaProxy;
        core->exitIp = QStringLiteral("203.0.113.31");
    }
    static vpn::SessionStats tunnel(qint64 rx, qint64 tx, qint64 startedSec = 1'699'999'000) {
        return {"tunnel", startedSec, rx, tx, startedSec + 2};
    }
    // A second passes on both clocks and the panel ticks.
    void second(SessionPanel& p) {
        wall += 1000;
        steady += 1000;
        p.tick();
    }

  private slots:
    void init() {
        core = std::make_shared<ShellCore>();
        next.reset();
        asked = 0;
        wall = 1'700'000'000'000;
        steady = 0;
    }

    void durations() {
        const struct {
            qint64 seconds;
            const char* text;
        } cases[] = {{0, "00:00"},      {59, "00:59"},     {61, "01:01"},       {3599, "59:59"},
                     {3600, "1:00:00"}, {3661, "1:01:01"}, {36000, "10:00:00"}, {-5, "00:00"}};
        for (const auto& c : cases)
            QCOMPARE(session::durationText(c.seconds), QString::fromLatin1(c.text));
    }

    void ratesAndAmounts() {
        // the update dialog's units: KB/s without decimals up to 1024 KB/s, then MB/s with one
        const struct {
            double bytesPerSecond;
            const char* text;
        } rates[] = {{0, "0 KB/s"},           {-3, "0 KB/s"},
                     {500'000, "488 KB/s"},   {1024 * 1024, "1024 KB/s"},
                     {1'500'000, "1.4 MB/s"}, {20.0 * 1024 * 1024, "20.0 MB/s"}};
        for (const auto& c : rates)
            QCOMPARE(session::rateText(c.bytesPerSecond), QString::fromLatin1(c.text));
        const struct {
            qint64 bytes;
            const char* text;
        } amounts[] = {{0, "0 KB"},
                       {1536, "2 KB"},
                       {1024 * 1024 - 1, "1024 KB"},
                       {1024 * 1024, "1.0 MB"},
                       {20 * 1024 * 1024 + 512 * 1024, "20.5 MB"},
                       {3LL * 1024 * 1024 * 1024 / 2, "1.50 GB"}};
        for (const auto& c : amounts)
            QCOMPARE(session::amountText(c.bytes), QString::fromLatin1(c.text));
    }

    void ratesFromTwoReadings() {
        const session::Sample t0{1000, 10'000, 2'000};
        auto r = session::ratesBetween(t0, {1500, 60'000, 2'500});
        QVERIFY(r);
        QCOMPARE(r->down, 100'000.0);
        QCOMPARE(r->up, 1'000.0);
        QVERIFY(!session::ratesBetween(t0, {1000, 20'000, 3'000})); // no time passed
        QVERIFY(!session::ratesBetween(t0, {2000, 5'000, 3'000}));  // brought up again: counters anew
        QVERIFY(!session::ratesBetween(t0, {2000, 20'000, 1'000}));
    }

    void whenAndFromWhen() {
        QCOMPARE(session::sessionStartMs(5000, 1), std::optional<qint64>(5000)); // the commit wins
        QCOMPARE(session::sessionStartMs(std::nullopt, 7), std::optional<qint64>(7000));
        QCOMPARE(session::sessionStartMs(std::nullopt, 0), std::nullopt);
        QCOMPARE(session::sessionStartMs(std::nullopt, std::nullopt), std::nullopt);
        QVERIFY(session::wantsFigures(true, VpnState::connected, false));
        QVERIFY(!session::wantsFigures(false, VpnState::connected, false)); // not on screen
        QVERIFY(!session::wantsFigures(true, VpnState::connected, true));   // a flow runs
        for (VpnState s : {VpnState::disconnected, VpnState::connecting, VpnState::disconnecting})
            QVERIFY(!session::wantsFigures(true, s, false));
    }

    void theExitTheCheckSaw() {
        QCOMPARE(exitSeen(a("203.0.113.7"), {a("203.0.113.7"), a("198.51.100.20")}), a("198.51.100.20"));
        QCOMPARE(exitSeen(std::nullopt, {std::nullopt, a("198.51.100.20")}), a("198.51.100.20"));
        QCOMPARE(exitSeen(a("203.0.113.7"), {a("203.0.113.7"), std::nullopt}), Address());
    }

    void theTunnelsFiguresMoveOnceASecondWhileShown() {
        SessionPanel p(core, sources());
        connected();
        core->connectedAtMs = wall - 65'000;
        next = tunnel(1'000'000, 100'000);
        p.sync();
        QVERIFY(!p.polling()); // not on screen: nothing is asked
        QCOMPARE(asked, 0);
        p.setOnScreen(true);
        QVERIFY(p.polling());
        QCOMPARE(asked, 1); // at once
        QVERIFY(p.shown());
        QCOMPARE(p.timeText(), QStringLiteral("01:05"));
        QCOMPARE(p.exitText(), QStringLiteral("203.0.113.31"));
        QVERIFY(p.hasRates());
        QCOMPARE(p.downText(), QStringLiteral("0 KB/s")); // one reading has no rate yet
        QCOMPARE(p.downTotalText(), QStringLiteral("977 KB"));

        next = tunnel(1'000'000 + 2 * 1024 * 1024, 100'000 + 512 * 1024);
        second(p);
        QCOMPARE(asked, 2);
        QCOMPARE(p.timeText(), QStringLiteral("01:06"));
        QCOMPARE(p.downText(), QStringLiteral("2.0 MB/s"));
        QCOMPARE(p.upText(), QStringLiteral("512 KB/s"));
        QCOMPARE(p.downTotalText(), QStringLiteral("3.0 MB"));
        QVERIFY(p.channelText().isEmpty());

        // nothing moved within the same second: no change is announced, nothing is redrawn
        QSignalSpy changed(&p, &SessionPanel::changed);
        steady += 1000; // the same counters a second later: the rate falls to 0
        p.tick();
        QCOMPARE(changed.count(), 1);
        p.tick(); // same clock, same counters
        QCOMPARE(changed.count(), 1);

        p.setOnScreen(false);
        QVERIFY(!p.polling());
        QVERIFY(p.shown()); // kept as it was until it is seen again
    }

    void theFallbackShowsItsChannelInsteadOfRates() {
        SessionPanel p(core, sources());
        connected(true);
        core->connectedAtMs = wall;
        next = vpn::SessionStats{"proxy", 1'699'999'999, std::nullopt, std::nullopt, std::nullopt};
        p.setOnScreen(true);
        QVERIFY(p.shown());
        QVERIFY(!p.hasRates());
        QCOMPARE(p.channelText(), QStringLiteral("TCP 备用通道"));
        QCOMPARE(p.timeText(), QStringLiteral("00:00"));
        QCOMPARE(p.exitText(), QStringLiteral("203.0.113.31"));
    }

    void anAdoptedSessionKeepsTheHostsStart() {
        // after a restart of the client: no commit of ours, the tunnel's start from the host
        SessionPanel p(core, sources());
        connected();
        core->exitIp.reset();
        next = tunnel(0, 0, wall / 1000 - 3725);
        p.setOnScreen(true);
        QCOMPARE(p.timeText(), QStringLiteral("1:02:05"));
        QVERIFY(p.exitText().isEmpty()); // until its first exit check passes
    }

    void aGoneSessionIsForgottenAndALateAnswerDropped() {
        SessionPanel p(core, sources());
        connected();
        core->connectedAtMs = wall;
        next = tunnel(5000, 5000);
        p.setOnScreen(true);
        QVERIFY(p.shown());
        core->vpnState = VpnState::disconnected;
        core->connectedAtMs.reset();
        p.sync();
        QVERIFY(!p.polling());
        QVERIFY(!p.shown());
        QVERIFY(p.timeText().isEmpty());
        QVERIFY(p.downTotalText().isEmpty());
        // a busy flow (a reconnect) stops the asking but keeps what is shown
        connected();
        core->connectedAtMs = wall;
        p.sync();
        QVERIFY(p.polling());
        core->busy = true;
        p.sync();
        QVERIFY(!p.polling());
        QVERIFY(p.shown());
    }
};

QTEST_GUILESS_MAIN(SessionFiguresTest)
#include "session_figures_test.moc"
