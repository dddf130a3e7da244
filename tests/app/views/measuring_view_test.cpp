// While the lines are measured, each line's tile says "测速中…" where its latency will appear,
// on the home page's frequent lines and on the lines page, until that line's own echo is in:
// the real root offscreen against the devservice's default lines, the measurement's progress
// played through the controller as the measurement reports it.
#include "app/shell/shell_state.h"
#include "tests/support/view_rig.h"

#include <QSet>
#include <QTest>

using kes::ShellState;
using kes::test::ViewRig;

class MeasuringViewTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ViewRig> rig_;

    QQuickItem* part(const QString& tile, const char* name) const {
        QQuickItem* t = rig_->item(tile);
        return t ? t->findChild<QQuickItem*>(QLatin1String(name)) : nullptr;
    }
    bool measuring(const QString& tile) const {
        QQuickItem* m = part(tile, "lineMeasuring");
        return m && m->isVisible() && m->property("text").toString() == QStringLiteral("测速中…");
    }
    QString latency(const QString& tile) const {
        QQuickItem* l = part(tile, "lineLatency");
        return l && l->parentItem()->isVisible() ? l->property("text").toString() : QString();
    }
    // A measurement begins for every line's endpoint, as pingAll starts one.
    void begin(ShellState& shell) {
        QSet<QString> endpoints;
        for (int row = 0; row < shell.lines()->rowCount(); ++row)
            endpoints << shell.lines()->index(row).data(kes::LineModel::EndpointRole).toString();
        shell.core()->pinging = true;
        shell.core()->echoesPending = endpoints;
        shell.core()->echoesSoFar.clear();
        shell.publish();
        rig_->settle();
    }
    QString endpointOf(ShellState& shell, const QString& id) {
        for (int row = 0; row < shell.lines()->rowCount(); ++row) {
            QModelIndex i = shell.lines()->index(row);
            if (i.data(kes::LineModel::IdRole).toString() == id)
                return i.data(kes::LineModel::EndpointRole).toString();
        }
        return {};
    }

  private slots:
    void init() {
        rig_ = std::make_unique<ViewRig>();
        QVERIFY(rig_->ready());
        QVERIFY(rig_->storeDemoToken());
        QVERIFY(rig_->load());
        QVERIFY(
            QTest::qWaitFor([&] { return rig_->shell() && rig_->shell()->lines()->rowCount() > 0; }, 10000));
        // the measurement after sign-in has ended (the choice has its figures): what follows is
        // played by hand
        QVERIFY(QTest::qWaitFor(
            [&] { return !rig_->shell()->pinging() && !rig_->shell()->fastestNodeId().isEmpty(); }, 20000));
        rig_->settle();
    }
    void cleanup() { rig_.reset(); }

    void eachLineSaysSoUntilItsOwnEcho() {
        ShellState& shell = *rig_->shell();
        QVERIFY(!measuring("homeLine_hk-1")); // no measurement runs
        begin(shell);
        for (const char* id : {"hk-1", "hk-2", "us-1", "jp-1"}) {
            QVERIFY2(measuring(QStringLiteral("homeLine_") + id), id);
            QVERIFY(latency(QStringLiteral("homeLine_") + id).isEmpty()); // in the latency's place
        }

        // hk-1's echo is in: its figure shows at once, the others still measure
        shell.echoAnswered(endpointOf(shell, "hk-1"), 12.5);
        QTRY_VERIFY(!measuring("homeLine_hk-1"));
        QCOMPARE(latency("homeLine_hk-1"), QStringLiteral("12.5 ms"));
        QVERIFY(measuring("homeLine_us-1"));
        // a line whose ping ran out of time says so, as after a measurement
        shell.echoAnswered(endpointOf(shell, "us-1"), std::nullopt);
        QTRY_VERIFY(!measuring("homeLine_us-1"));
        QCOMPARE(latency("homeLine_us-1"), QStringLiteral("连接不上"));

        // the lines page shows the same, line by line
        QVERIFY(rig_->click("nav1"));
        rig_->settle(100);
        QVERIFY(!measuring("line_hk-1"));
        QCOMPARE(latency("line_hk-1"), QStringLiteral("12.5 ms"));
        QVERIFY(measuring("line_lo-3"));
        QVERIFY(measuring("line_hk-2"));

        // the measurement ends: every line shows what it measured, nothing says "测速中…"
        shell.core()->pinging = false;
        shell.core()->echoesPending.clear();
        shell.core()->echoesSoFar.clear();
        shell.publish();
        rig_->settle();
        QVERIFY(!measuring("line_lo-3"));
        QVERIFY(!measuring("line_hk-2"));
    }

    // A late echo (after its measurement ended) or one of a host not measured changes nothing.
    void echoesOutsideAMeasurementAreDropped() {
        ShellState& shell = *rig_->shell();
        const QString before = latency("homeLine_hk-1");
        shell.echoAnswered(endpointOf(shell, "hk-1"), 999.0);
        rig_->settle();
        QCOMPARE(latency("homeLine_hk-1"), before);
        begin(shell);
        shell.echoAnswered(QStringLiteral("192.0.2.77"), 5.0);
        rig_->settle();
        QVERIFY(measuring("homeLine_hk-1"));
    }
};

QTEST_MAIN(MeasuringViewTest)
#include "measuring_view_test.moc"
