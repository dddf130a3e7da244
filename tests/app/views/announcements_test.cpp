// What assistive technology is told unasked, through the real root offscreen: the alerts the
// frame sends, each toast once, the connection once as it settles connected and once as it
// settles disconnected.
#include "app/shell/shell_state.h"
#include "app/widgets/announcer.h"
#include "tests/support/view_rig.h"

#include <QTest>

using kes::test::ViewRig;

namespace {
constexpr int kWait = 10000;
constexpr int kConnectWait = 30000;

struct Alert {
    QString object; // objectName of the item alerted through
    QString name;   // its text (which is its accessible name) as the alert went out
};
QList<Alert> alerts;

QStringList namesFrom(const QString& object) {
    QStringList out;
    for (const Alert& a : alerts)
        if (a.object == object)
            out << a.name;
    return out;
}
} // namespace

class AnnouncementsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ViewRig> rig_;

  private slots:
    void initTestCase() {
        kes::Announcer::setObserver([](QQuickItem* item) {
            alerts.append({item->objectName(), item->property("text").toString()});
        });
    }
    void init() {
        alerts.clear();
        rig_ = std::make_unique<ViewRig>();
        QVERIFY(rig_->ready());
        QVERIFY(rig_->storeDemoToken());
        QVERIFY(rig_->load());
        QVERIFY(
            QTest::qWaitFor([&] { return rig_->shell() && rig_->shell()->lines()->rowCount() > 0; }, kWait));
    }
    void cleanup() { rig_.reset(); }

    void toastsOnceEach() {
        kes::ShellState* shell = rig_->shell();
        shell->toast(QStringLiteral("第一条"));
        shell->toast(QStringLiteral("第二条"));
        QTRY_COMPARE_WITH_TIMEOUT(namesFrom("toast"), (QStringList{"第一条", "第二条"}), kWait * 2);
        QTRY_VERIFY_WITH_TIMEOUT(!rig_->shown("toast"), kWait * 2);
        QCOMPARE(namesFrom("toast"), (QStringList{"第一条", "第二条"}));
    }

    // The frame's first state is not news; each settled change is, once.
    void connectionSettles() {
        kes::ShellState* shell = rig_->shell();
        QVERIFY(QTest::qWaitFor([&] { return !shell->pinging() && !shell->busy(); }, kConnectWait));
        QCOMPARE(namesFrom("connectionAnnouncement"), QStringList());
        QVERIFY(rig_->click("connectButton"));
        QTRY_COMPARE_WITH_TIMEOUT(shell->statusText(), QStringLiteral("已连接"), kConnectWait);
        QTRY_COMPARE_WITH_TIMEOUT(namesFrom("connectionAnnouncement"), QStringList{"已连接"}, kWait);
        QVERIFY(rig_->click("connectButton"));
        QTRY_COMPARE_WITH_TIMEOUT(shell->statusText(), QStringLiteral("未连接"), kConnectWait);
        QTRY_COMPARE_WITH_TIMEOUT(namesFrom("connectionAnnouncement"), (QStringList{"已连接", "未连接"}),
                                  kWait);
    }
};

QTEST_MAIN(AnnouncementsTest)
#include "announcements_test.moc"
