#include "app/shell/tray_menu.h"

#include <QTest>

using kes::Phase;
using kes::TrayEntry;
using kes::TrayInput;
using kes::TrayLook;
using A = kes::TrayEntry::Action;

Q_DECLARE_METATYPE(kes::Phase)
Q_DECLARE_METATYPE(kes::TrayLook)

namespace {
TrayInput signedIn(Phase phase, bool busy = false) {
    TrayInput in;
    in.signedIn = true;
    in.phase = phase;
    in.connectBusy = busy;
    in.statusText = QStringLiteral("已连接");
    in.lineName = QStringLiteral("日本 东京 01");
    in.currentId = QStringLiteral("jp-1");
    in.frequent = {{"hk-1", "香港 01"}, {"jp-1", "日本 东京 01"}, {"sg-1", "新加坡 01"}, {"us-1", "美国 01"},
                   {"uk-1", "英国 01"}};
    return in;
}
// The menu in one line: "text" per entry, "-" a separator, "[x]"/"[ ]" the checked state, "!"
// a disabled entry.
QString shape(const QList<TrayEntry>& menu) {
    QStringList out;
    for (const TrayEntry& e : menu) {
        if (e.action == A::Separator) {
            out << "-";
            continue;
        }
        QString s = e.checkable ? (e.checked ? "[x]" : "[ ]") + e.text : e.text;
        out << (e.enabled ? s : "!" + s);
    }
    return out.join(' ');
}
} // namespace

// The tray's look, tooltip and menu for each state of the frame.
class TrayMenuTest : public QObject {
    Q_OBJECT
  private slots:
    void look_data() {
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<bool>("healing");
        QTest::addColumn<TrayLook>("look");
        QTest::newRow("not connected") << Phase::Disconnected << false << TrayLook::Off;
        QTest::newRow("connecting") << Phase::Connecting << false << TrayLook::Busy;
        QTest::newRow("disconnecting") << Phase::Disconnecting << false << TrayLook::Busy;
        QTest::newRow("connected") << Phase::Connected << false << TrayLook::On;
        QTest::newRow("healing a connection") << Phase::Connected << true << TrayLook::Busy;
        QTest::newRow("healing, tunnel down") << Phase::Disconnected << true << TrayLook::Busy;
    }
    void look() {
        QFETCH(Phase, phase);
        QFETCH(bool, healing);
        QFETCH(TrayLook, look);
        TrayInput in = signedIn(phase);
        in.healing = healing;
        QCOMPARE(kes::trayLook(in), look);
    }

    void tooltip() {
        QCOMPARE(kes::trayTooltip(signedIn(Phase::Connected)), QStringLiteral("红隼加速器 · 已连接 · 日本 东京 01"));
        TrayInput noLine = signedIn(Phase::Disconnected);
        noLine.statusText = QStringLiteral("未连接");
        noLine.lineName.clear();
        QCOMPARE(kes::trayTooltip(noLine), QStringLiteral("红隼加速器 · 未连接"));
        TrayInput out; // signed out: nothing of an old frame
        out.statusText = QStringLiteral("已连接");
        out.lineName = QStringLiteral("x");
        QCOMPARE(kes::trayTooltip(out), QStringLiteral("红隼加速器"));
    }

    void menu_data() {
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("menu");
        const QString lines = "[ ]香港 01 [x]日本 东京 01 [ ]新加坡 01 [ ]美国 01";
        QTest::newRow("not connected") << Phase::Disconnected << false << "显示主窗口 - 连接 - " + lines + " - 退出";
        QTest::newRow("connected") << Phase::Connected << false << "显示主窗口 - 断开 - " + lines + " - 退出";
        QTest::newRow("connecting")
            << Phase::Connecting << true
            << "显示主窗口 - !连接 - ![ ]香港 01 ![x]日本 东京 01 ![ ]新加坡 01 ![ ]美国 01 - 退出";
        QTest::newRow("connected, a flow runs")
            << Phase::Connected << true
            << "显示主窗口 - !断开 - ![ ]香港 01 ![x]日本 东京 01 ![ ]新加坡 01 ![ ]美国 01 - 退出";
    }
    void menu() {
        QFETCH(Phase, phase);
        QFETCH(bool, busy);
        QFETCH(QString, menu);
        QCOMPARE(shape(kes::trayMenu(signedIn(phase, busy))), menu);
    }

    // A pick names the line it connects to; only the four first lines are offered.
    void linesCarryTheirIds() {
        QStringList ids;
        for (const TrayEntry& e : kes::trayMenu(signedIn(Phase::Disconnected)))
            if (e.action == A::PickLine)
                ids << e.lineId;
        QCOMPARE(ids, QStringList({"hk-1", "jp-1", "sg-1", "us-1"}));
    }

    void smallerMenus_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("menu");
        QTest::newRow("signed out") << false << 4 << "显示主窗口 - 退出";
        QTest::newRow("no lines yet") << true << 0 << "显示主窗口 - 连接 - 退出";
        QTest::newRow("two lines, none current") << true << 2 << "显示主窗口 - 连接 - [ ]a [ ]b - 退出";
    }
    void smallerMenus() {
        QFETCH(bool, signedIn);
        QFETCH(int, lines);
        QFETCH(QString, menu);
        TrayInput in = ::signedIn(Phase::Disconnected);
        in.signedIn = signedIn;
        in.currentId = "zz";
        in.frequent.clear();
        for (int i = 0; i < lines; ++i)
            in.frequent.append({QString("id%1").arg(i), QString(QChar('a' + i))});
        if (lines == 4)
            in.frequent = ::signedIn(Phase::Disconnected).frequent;
        QCOMPARE(shape(kes::trayMenu(in)), menu);
    }
};

QTEST_GUILESS_MAIN(TrayMenuTest)
#include "tray_menu_test.moc"
