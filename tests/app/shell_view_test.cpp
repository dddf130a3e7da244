// What ShellState shows the views: the user record's texts, the connection's display state and
// the grouped change signals.
#include "app/shell/connection_display.h"
#include "app/shell/shell_state.h"
#include "app/shell/user_record.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace kes;

namespace {
std::optional<QJsonObject> recordOf(const char* text) {
    if (!text)
        return std::nullopt;
    return QJsonDocument::fromJson(QByteArray(text).replace('\'', '"')).object();
}

// Which of the grouped signals fire.
struct Groups {
    explicit Groups(ShellState& s)
        : tab(&s, &ShellState::tabChanged), account(&s, &ShellState::accountChanged),
          lines(&s, &ShellState::linesChanged), measurements(&s, &ShellState::measurementsChanged),
          connection(&s, &ShellState::connectionChanged), flags(&s, &ShellState::flagsChanged) {}
    QSignalSpy tab, account, lines, measurements, connection, flags;

    QString fired() {
        QStringList out;
        for (auto [name, spy] : {std::pair{"tab", &tab},
                                 {"account", &account},
                                 {"lines", &lines},
                                 {"measurements", &measurements},
                                 {"connection", &connection},
                                 {"flags", &flags}}) {
            if (!spy->isEmpty())
                out << QString::fromLatin1(name);
            spy->clear();
        }
        return out.join(QLatin1Char(' '));
    }
};
} // namespace

class ShellViewTest : public QObject {
    Q_OBJECT
  private slots:
    void userTexts_data() {
        QTest::addColumn<QString>("record"); // empty: none loaded
        QTest::addColumn<QStringList>("texts");
        // masked e-mail | card line 2 | card line 3 | status | days | invited | settings line | code
        const qint64 now = 1'800'000'000;
        const QString in12 = QString::number(now + 12 * 86400 - 3600);
        const QString date = QDateTime::fromSecsSinceEpoch(now + 12 * 86400 - 3600).toString("yyyy-MM-dd");
        QTest::newRow("not loaded") << QString() << QStringList{"-", "未开通会员", "点击开通会员", "未开通",
                                                                "—", "0 人",       "未开通会员",   "------"};
        QTest::newRow("member") << QStringLiteral(
                                       "{'email':'alice@example.com','active':true,'plan_name':'季度会员',"
                                       "'expire_at':%1,'invited_count':3,'invite_code':'K7'}")
                                       .arg(in12)
                                << QStringList{"al**@example.com",
                                               "有效期至 " + date,
                                               "季度会员 · 剩余 12 天",
                                               "生效中",
                                               "12 天",
                                               "3 人",
                                               "季度会员 · " + date + " 到期",
                                               "K7"};
        QTest::newRow("member without plan or end")
            << QStringLiteral("{'email':'bo@x.cn','active':true}")
            << QStringList{"bo@x.cn", "有效期至 -", "会员 · 剩余 0 天", "生效中",
                           "0 天",    "0 人",       "会员 · - 到期",    "------"};
        QTest::newRow("member whose time is up")
            << QStringLiteral("{'email':'carol.long@x.cn','active':true,'expire_at':%1}").arg(now - 5)
            << QStringList{"ca****@x.cn",
                           "有效期至 " + QDateTime::fromSecsSinceEpoch(now - 5).toString("yyyy-MM-dd"),
                           "会员 · 剩余 0 天",
                           "生效中",
                           "0 天",
                           "0 人",
                           "会员 · " + QDateTime::fromSecsSinceEpoch(now - 5).toString("yyyy-MM-dd") +
                               " 到期",
                           "------"};
        QTest::newRow("not a member: active only as true")
            << QStringLiteral("{'email':'dan@x.cn','active':'true','expire_at':%1,'invited_count':'4'}")
                   .arg(in12)
            << QStringList{"da**@x.cn", "未开通会员", "点击开通会员", "未开通",
                           "—",         "0 人",       "未开通会员",   "------"};
    }
    void userTexts() {
        QFETCH(QString, record);
        QFETCH(QStringList, texts);
        const UserRecord u =
            UserRecord::from(record.isEmpty() ? std::nullopt : recordOf(qPrintable(record)), 1'800'000'000);
        QCOMPARE((QStringList{u.maskedEmail, u.cardExpiryLine, u.cardPlanLine, u.memberStatusText,
                              u.daysLeftText, u.invitedText, u.settingsLine, u.inviteCode}),
                 texts);
        QCOMPARE(u.present, !record.isEmpty());
    }

    void expiryReadLeniently() {
        QVERIFY(!UserRecord::from(recordOf("{'expire_at':0}"), 0).expireAt);
        QVERIFY(!UserRecord::from(recordOf("{'expire_at':-5}"), 0).expireAt);
        QVERIFY(!UserRecord::from(recordOf("{'expire_at':'1800000000'}"), 0).expireAt);
        QVERIFY(!UserRecord::from(recordOf("{'expire_at':1e300}"), 0).expireAt);
        QCOMPARE(UserRecord::from(recordOf("{'expire_at':1800000000.9}"), 0).expireAt, 1800000000);
    }

    void connectionDisplay_data() {
        QTest::addColumn<VpnState>("state");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Tone>("tone");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("spins");
        QTest::newRow("disconnected") << VpnState::disconnected << false << Phase::Disconnected << "未连接"
                                      << Tone::Muted << "点击连接" << false;
        QTest::newRow("disconnected, busy") << VpnState::disconnected << true << Phase::Disconnected
                                            << "未连接" << Tone::Muted << "点击连接" << true;
        QTest::newRow("connecting") << VpnState::connecting << true << Phase::Connecting << "正在连接…"
                                    << Tone::Pending << "点击连接" << true;
        QTest::newRow("connecting, from the host") << VpnState::connecting << false << Phase::Connecting
                                                   << "正在连接…" << Tone::Pending << "点击连接" << true;
        QTest::newRow("connected") << VpnState::connected << false << Phase::Connected << "已连接"
                                   << Tone::Success << "点击断开" << false;
        QTest::newRow("disconnecting") << VpnState::disconnecting << true << Phase::Disconnecting
                                       << "正在断开…" << Tone::Pending << "点击连接" << true;
    }
    void connectionDisplay() {
        QFETCH(VpnState, state);
        QFETCH(bool, busy);
        QFETCH(Phase, phase);
        QFETCH(QString, text);
        QFETCH(Tone, tone);
        QFETCH(QString, button);
        QFETCH(bool, spins);
        const ConnectionDisplay d = kes::connectionDisplay(state, busy);
        QCOMPARE(d.phase, phase);
        QCOMPARE(d.statusText, text);
        QCOMPARE(d.statusTone, tone);
        QCOMPARE(d.connectText, button);
        QCOMPARE(d.connectBusy, spins);
    }

    void changesAreAnnouncedByGroup() {
        ShellState shell(ShellHooks{}, nullptr);
        ShellCore& c = *shell.core();
        Groups g(shell);

        shell.publish();
        QCOMPARE(g.fired(), QString()); // nothing changed

        shell.setTab(Page::Lines);
        QCOMPARE(g.fired(), QStringLiteral("tab"));
        QCOMPARE(shell.tab(), Page::Lines);
        shell.setTab(static_cast<Page>(9)); // no such page
        QCOMPARE(g.fired(), QString());

        c.me = *recordOf("{'email':'alice@example.com','active':true}");
        c.redraw();
        QCOMPARE(g.fired(), QStringLiteral("account"));
        QVERIFY(shell.active());
        QCOMPARE(shell.user().maskedEmail, QStringLiteral("al**@example.com"));
        c.me = *recordOf("{'email':'alice@example.com','active':true}"); // the same record again
        c.redraw();
        QCOMPARE(g.fired(), QString());

        // new lines: the lines, and the choice over them
        c.nodes = NodeList({QJsonObject{{"id", "hk1"}, {"endpoint", "hk1.x"}}});
        c.redraw();
        QCOMPARE(g.fired(), QStringLiteral("lines measurements"));
        QCOMPARE(shell.fastestNodeId(), QStringLiteral("hk1"));
        // the same lines again: nothing to redo
        c.nodes = NodeList({QJsonObject{{"id", "hk1"}, {"endpoint", "hk1.x"}}});
        c.redraw();
        QCOMPARE(g.fired(), QString());

        c.pinging = true;
        c.redraw();
        QCOMPARE(g.fired(), QStringLiteral("measurements"));
        c.pinging = false;
        c.pings = PingMap{{"hk1.x", 20.0}};
        c.redraw();
        QCOMPARE(g.fired(), QStringLiteral("measurements"));
        QCOMPARE(shell.lines()->latencyAt(0), 20.0);
        // the automatic choice's line, as one value, follows its measurement
        QVERIFY(shell.fastestLine().present);
        QCOMPARE(shell.fastestLine().lineId, QStringLiteral("hk1"));
        QCOMPARE(shell.fastestLine().latency.toDouble(), 20.0);
        QVERIFY(!shell.currentLine().present);

        c.vpnState = VpnState::connecting;
        c.busy = true;
        c.currentId = QStringLiteral("hk1");
        c.redraw();
        QCOMPARE(g.fired(), QStringLiteral("connection"));
        QCOMPARE(shell.statusText(), QStringLiteral("正在连接…"));
        QVERIFY(shell.connectBusy());
        QCOMPARE(shell.lines()->currentRow(), 0);
        QCOMPARE(shell.currentLine().lineId, QStringLiteral("hk1"));
        QSignalSpy currentLine(&shell, &ShellState::currentLineChanged);
        c.pings = PingMap{{"hk1.x", std::nullopt}};
        c.redraw();
        QCOMPARE(g.fired(), QStringLiteral("measurements"));
        QCOMPARE(currentLine.count(), 1);
        QVERIFY(shell.currentLine().unreachable && !shell.currentLine().latency.isValid());

        shell.setAutoMode(false);
        QCOMPARE(g.fired(), QStringLiteral("flags"));
        c.keepConnected = true;
        c.redraw();
        QCOMPARE(g.fired(), QStringLiteral("flags"));

        // a frame that is gone announces nothing
        shell.stop();
        c.vpnState = VpnState::disconnected;
        c.redraw();
        QCOMPARE(g.fired(), QString());
    }
};

QTEST_GUILESS_MAIN(ShellViewTest)
#include "shell_view_test.moc"
