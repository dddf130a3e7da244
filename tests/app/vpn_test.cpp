// The library's side of "kestrel/vpn" against a host that answers from a table.
#include "app/services/vpn.h"
#include "tests/support/scripted_host.h"

#include <QCoroTask>
#include <QTest>

using namespace std::chrono_literals;
using kes::Value;
using kes::Vpn;
using kes::test::ScriptedReply;

namespace {

const std::string kMarked = "备用通道启动失败 [KES_CH_3_0_PROXY]";

struct Case {
    const char* name;
    ScriptedReply reply;
    bool result;
    std::optional<QString> message;
};

std::optional<QString> text(const char* s) {
    return QString::fromUtf8(s);
}

} // namespace

Q_DECLARE_METATYPE(kes::test::ScriptedReply)

class VpnTest : public QObject {
    Q_OBJECT

    void runTable(const char* method, const std::vector<Case>& cases, kes::VpnResult (*call)()) {
        for (const Case& c : cases) {
            kes::test::ScriptedHost host(this);
            host.on(method, c.reply);
            host.bindLibrary();
            const kes::VpnResult result = call();
            QVERIFY2(result.ok == c.result, c.name);
            QVERIFY2(result.message == c.message,
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.name),
                                                             result.message.value_or("<nothing>"))));
        }
    }

  private slots:
    void connectOutcomes() {
        const std::vector<Case> cases = {
            {"true", ScriptedReply::value(Value(true)), true, std::nullopt},
            {"false", ScriptedReply::value(Value(false)), false, text("隧道服务未能启动")},
            {"text true is not true", ScriptedReply::value(Value("true")), false, text("隧道服务未能启动")},
            {"nothing", ScriptedReply::value(Value()), false, text("隧道服务未能启动")},
            {"late", ScriptedReply::value(Value(true), 45s), false, text("切换超时，请重新点击线路重试")},
            {"bad_args", ScriptedReply::error("bad_args", "conf string required [KES_CH_3_0_PROXY]"), false,
             text("配置下发异常，请重试")},
            {"uac_cancelled", ScriptedReply::error("uac_cancelled", "x [KES_CH_3_0_PROXY]"), false,
             text("已取消管理员授权，连接需要允许管理员权限")},
            {"no_kernel", ScriptedReply::error("no_kernel", "x"), false,
             text("隧道组件未就绪，请重新点击连接以下载")},
            {"conf_io", ScriptedReply::error("conf_io", "x"), false,
             text("无法写入隧道配置，请检查磁盘权限")},
            {"unmapped code keeps its message and marker",
             ScriptedReply::error("weird", "坏了 [KES_CH_3_0_PROXY]"), false,
             text("坏了 [KES_CH_3_0_PROXY]")},
            {"unmapped code without message", ScriptedReply::error("weird"), false, text("隧道启动失败")},
            {"not implemented", ScriptedReply::notImplemented(), false,
             text("当前平台缺少 VPN 引擎，请重新安装最新版")},
            {"undecodable reply", ScriptedReply::bytes({0x7f, 0x01}), false, text("隧道启动失败")},
        };
        runTable("connect", cases,
                 [] { return QCoro::waitFor(Vpn::connect(QStringLiteral("[Interface]"))); });
    }

    void connectProxyOutcomes() {
        const std::vector<Case> cases = {
            {"true", ScriptedReply::value(Value(true)), true, std::nullopt},
            {"false", ScriptedReply::value(Value(false)), false, text("备用通道未能启动")},
            {"no_fallback_kernel", ScriptedReply::error("no_fallback_kernel", "x"), false,
             text("备用隧道组件未就绪")},
            {"conf_io", ScriptedReply::error("conf_io", "x"), false, text("无法写入备用通道配置")},
            {"launch_failed keeps the host's message", ScriptedReply::error("launch_failed", kMarked), false,
             QString::fromStdString(kMarked)},
            {"bad_args keeps the host's message",
             ScriptedReply::error("bad_args", "sing-box json required [KES_CH_3_0_PROXY]"), false,
             text("sing-box json required [KES_CH_3_0_PROXY]")},
            {"unmapped code without message", ScriptedReply::error("weird"), false, text("备用通道启动失败")},
            {"not implemented", ScriptedReply::notImplemented(), false,
             text("当前版本不支持备用通道，请更新客户端")},
            {"undecodable reply", ScriptedReply::bytes({0x7f}), false, text("备用通道启动失败")},
        };
        runTable("connectProxy", cases,
                 [] { return QCoro::waitFor(Vpn::connectProxy(QStringLiteral("{}"))); });
    }

    void disconnectOutcomes() {
        const std::vector<Case> cases = {
            {"true", ScriptedReply::value(Value(true)), true, std::nullopt},
            {"false leaves no message", ScriptedReply::value(Value(false)), false, std::nullopt},
            {"late", ScriptedReply::value(Value(true), 25s), false,
             text("停止超时，请稍后查看系统 VPN 状态")},
            {"error with message", ScriptedReply::error("odd", "停不下来 [KES_CH_3_0_PROXY]"), false,
             text("停不下来 [KES_CH_3_0_PROXY]")},
            {"error without message", ScriptedReply::error("odd"), false, std::nullopt},
            {"not implemented", ScriptedReply::notImplemented(), false, text("当前平台缺少 VPN 引擎")},
            {"undecodable reply", ScriptedReply::bytes({0x7f}), false, std::nullopt},
        };
        runTable("disconnect", cases, [] { return QCoro::waitFor(Vpn::disconnect()); });
    }

    void statusAnswers() {
        struct StatusCase {
            const char* name;
            ScriptedReply reply;
            const char* expected;
        };
        const std::vector<StatusCase> cases = {
            {"connected", ScriptedReply::value(Value("connected")), "connected"},
            {"connecting passes through", ScriptedReply::value(Value("connecting")), "connecting"},
            {"nothing", ScriptedReply::value(Value()), "disconnected"},
            {"a number", ScriptedReply::value(Value(std::int32_t{1})), "disconnected"},
            {"an error", ScriptedReply::error("x", "y"), "disconnected"},
            {"not implemented", ScriptedReply::notImplemented(), "disconnected"},
        };
        for (const StatusCase& c : cases) {
            kes::test::ScriptedHost host(this);
            host.on("status", c.reply);
            host.bindLibrary();
            const QString status = QCoro::waitFor(Vpn::status());
            QVERIFY2(status == QLatin1String(c.expected), c.name);
        }
    }

    void argumentsAsTheHostExpects() {
        kes::test::ScriptedHost host(this);
        host.on("connect", ScriptedReply::value(Value(true)));
        host.on("connectProxy", ScriptedReply::value(Value(true)));
        host.on("setProxy", ScriptedReply::value(Value(true)));
        host.bindLibrary();
        QVERIFY(QCoro::waitFor(Vpn::connect(QStringLiteral("[Interface]\r\n# 红隼"))));
        QVERIFY(QCoro::waitFor(Vpn::connectProxy(QStringLiteral("{\"a\":1}"))));
        QVERIFY(QCoro::waitFor(Vpn::setProxy()));
        auto calls = host.calls();
        QCOMPARE(calls.size(), size_t{3});
        QVERIFY(calls[0].args == kes::mapOf({{"conf", Value("[Interface]\r\n# 红隼")}}));
        QVERIFY(calls[1].args == kes::mapOf({{"conf", Value("{\"a\":1}")}}));
        QVERIFY(calls[2].args == kes::mapOf({{"port", Value(std::int32_t{10810})}}));
    }

    void setProxyNeverFails() {
        for (auto reply : {ScriptedReply::value(Value(false)), ScriptedReply::error("x", "y"),
                           ScriptedReply::notImplemented()}) {
            kes::test::ScriptedHost host(this);
            host.on("setProxy", reply);
            host.bindLibrary();
            QVERIFY(!QCoro::waitFor(Vpn::setProxy()));
        }
    }

    // A sign-out's disconnect while a connect is still with the host: each call keeps its own
    // reason, whichever answer comes last and whenever its caller reads it (both are read only
    // once both calls are over), and a disconnect that works says nothing about the connect.
    void overlappingCallsKeepTheirOwnReasons_data() {
        QTest::addColumn<ScriptedReply>("disconnectReply");
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<std::optional<QString>>("stopMessage");
        QTest::newRow("the disconnect works")
            << ScriptedReply::value(Value(true)) << true << std::optional<QString>();
        QTest::newRow("the disconnect fails too")
            << ScriptedReply::error("odd", "停不下来") << false << text("停不下来");
    }
    void overlappingCallsKeepTheirOwnReasons() {
        QFETCH(ScriptedReply, disconnectReply);
        QFETCH(bool, stopped);
        QFETCH(std::optional<QString>, stopMessage);
        kes::test::ScriptedHost host(this);
        // the connect's answer is late (product time), so the disconnect is asked for meanwhile
        host.on("connect", ScriptedReply{kes::Answer::error("no_kernel", "x"), 8s, {}});
        host.on("disconnect", disconnectReply);
        host.bindLibrary();
        QCoro::Task<kes::VpnResult> connecting = Vpn::connect(QStringLiteral("c"));
        QVERIFY(QTest::qWaitFor([&] { return host.count("connect") == 1; }));
        QCoro::Task<kes::VpnResult> stopping = Vpn::disconnect();
        const kes::VpnResult stop = QCoro::waitFor(std::move(stopping));
        const kes::VpnResult start = QCoro::waitFor(std::move(connecting));
        QVERIFY(!start);
        QCOMPARE(start.message, text("隧道组件未就绪，请重新点击连接以下载"));
        QCOMPARE(stop.ok, stopped);
        QCOMPARE(stop.message, stopMessage);
        QCOMPARE(host.methods(), (std::vector<std::string>{"connect", "disconnect"}));
    }

    void withoutAnyHandlerEverythingCompletes() {
        kes::test::ScriptedHost host(this);
        host.removeHandler();
        host.bindLibrary();
        const kes::VpnResult connect = QCoro::waitFor(Vpn::connect(QStringLiteral("c")));
        QVERIFY(!connect);
        QCOMPARE(connect.message, text("当前平台缺少 VPN 引擎，请重新安装最新版"));
        const kes::VpnResult proxy = QCoro::waitFor(Vpn::connectProxy(QStringLiteral("{}")));
        QVERIFY(!proxy);
        QCOMPARE(proxy.message, text("当前版本不支持备用通道，请更新客户端"));
        const kes::VpnResult stop = QCoro::waitFor(Vpn::disconnect());
        QVERIFY(!stop);
        QCOMPARE(stop.message, text("当前平台缺少 VPN 引擎"));
        QCOMPARE(QCoro::waitFor(Vpn::status()), QStringLiteral("disconnected"));
        QVERIFY(!QCoro::waitFor(Vpn::setProxy()));
    }
};

QTEST_GUILESS_MAIN(VpnTest)
#include "vpn_test.moc"
