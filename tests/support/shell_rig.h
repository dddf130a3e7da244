#pragma once
// A signed-in frame wired to scripted surroundings: the service (API, echo, public echo,
// connectivity check) and the local fallback proxy are small HTTP servers on loopback, the host
// answers from a table. The echoes answer from what the host has been asked to run, so an exit
// "changes" exactly when the scripted tunnel or proxy is up.
#include "app/services/kernel_error.h"
#include "app/services/store.h"
#include "app/shell/shell_flows.h"
#include "app/shell/shell_state.h"
#include "tests/support/retire_shell.h"
#include "tests/support/scripted_host.h"
#include "tests/support/tiny_http.h"

#include <QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <mutex>

namespace kes::test {

inline QByteArray json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

class ShellRig {
  public:
    QTemporaryDir home;
    TinyHttp service;
    TinyHttp proxy;
    ScriptedHost host;
    std::unique_ptr<ShellState> shell;

    QString baseIp = QStringLiteral("203.0.113.7");
    QString tunnelIp = QStringLiteral("198.51.100.9");
    QString proxyIp = QStringLiteral("127.0.0.2");
    std::atomic<bool> connectBringsUp{true};    // a "connect" call really starts a tunnel
    std::atomic<bool> tunnelCarries{true};      // traffic leaves through the running tunnel
    std::atomic<bool> disconnectStops{true};    // "disconnect" stops what runs
    std::optional<ScriptedReply> connectAnswer; // the answer to "connect", when not the plain truth
    std::atomic<bool> wgRunning{false};
    std::atomic<bool> pxRunning{false};
    bool proxyCarries = true;

    QStringList toasts;
    QList<bool> ensured; // ensureComponent calls: false tunnel, true fallback proxy
    std::optional<QString> ensureFails;
    std::optional<QString> ensureFallbackFails;
    const bool* ensureHeld = nullptr; // a component check waits while this is true
    std::function<std::optional<QString>(const std::optional<QString>& exclude)> choose;
    int measured = 0;

    explicit ShellRig(QObject* ctx) : host(ctx) {
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        qputenv("XDG_STATE_HOME", home.filePath("state").toUtf8());
        qputenv("KES_SERVICE_ORIGIN", QStringLiteral("http://127.0.0.1:%1").arg(service.port()).toUtf8());
        qputenv("KES_PUBLIC_IP_ECHO_URL", service.url("/ip").toUtf8());
        qputenv("KES_CONNECTIVITY_CHECK_URL", service.url("/generate_204").toUtf8());
        qputenv("KES_LOCAL_PROXY_PORT", QByteArray::number(proxy.port()));
        Store::setToken(QStringLiteral("rig-token"));

        service.on("/api/me",
                   TinyResponse{200, json({{"ok", true}, {"email", "rig@example.com"}, {"active", true}})});
        setNodes({"hk1", "us1", "jp1"});
        for (const char* id : {"hk1", "us1", "jp1"}) {
            connectReply(
                id,
                {{"ok", true}, {"mode", "wireguard"}, {"conf", QStringLiteral("[Interface]\n# %1").arg(id)}});
            service.on(QStringLiteral("/api/nodes/%1/disconnect").arg(id),
                       TinyResponse{200, R"({"ok":true})"});
        }
        service.on("/api/echo", [this] { return TinyResponse{200, exitIp().toUtf8()}; });
        service.on("/ip", [this] { return TinyResponse{200, json({{"ip", exitIp()}})}; });
        service.on("/generate_204", TinyResponse{204, ""});
        proxy.on("/api/echo", [this] {
            return TinyResponse{200, (proxyUp() && proxyCarries ? proxyIp : baseIp).toUtf8()};
        });

        host.onCall("connect", [this](const MethodCall& call) {
            {
                std::lock_guard lock(confMu);
                const Value* conf = call.args.find("conf");
                lastConf = conf && conf->asText() ? QString::fromStdString(*conf->asText()) : QString();
            }
            wgRunning = connectBringsUp.load();
            return connectAnswer ? *connectAnswer : ScriptedReply::value(Value(wgRunning.load()));
        });
        host.onCall("connectProxy", [this](const MethodCall&) {
            pxRunning = true;
            return ScriptedReply::value(Value(true));
        });
        host.on("setProxy", ScriptedReply::value(Value(true)));
        host.onCall("disconnect", [this](const MethodCall&) {
            if (!disconnectStops)
                return ScriptedReply::value(Value(false));
            wgRunning = false;
            pxRunning = false;
            return ScriptedReply::value(Value(true));
        });
        host.onCall("status", [this](const MethodCall&) {
            return ScriptedReply::value(Value(tunnelUp() || proxyUp() ? "connected" : "disconnected"));
        });
        host.bindLibrary();

        ShellHooks hooks;
        hooks.ensureComponent = [this](bool fallbackProxy) -> QCoro::Task<void> {
            ensured << fallbackProxy;
            while (ensureHeld && *ensureHeld) {
                QTimer pause;
                pause.setSingleShot(true);
                pause.start(5);
                co_await pause;
            }
            const auto& fails = fallbackProxy ? ensureFallbackFails : ensureFails;
            if (fails)
                throw KernelError(*fails);
            co_return;
        };
        hooks.measure = [this](QList<QJsonObject>) -> QCoro::Task<LineMeasurement> {
            ++measured;
            QTimer pause; // a measurement takes a while
            pause.setSingleShot(true);
            pause.start(20);
            co_await pause;
            ProbeMap probes;
            probes.insert(QStringLiteral("https://probe.example/x"), ProbeStat{10.0, 50});
            LineMeasurement m;
            m.probes = probes;
            co_return m;
        };
        hooks.choose = [this](const NodeList& nodes, const LineMeasures&,
                              const std::optional<QString>& exclude) -> std::optional<QString> {
            if (choose)
                return choose(exclude);
            for (const NodeRecord& n : nodes)
                if (!exclude || n.id != *exclude)
                    return n.id;
            return nodes.isEmpty() ? std::nullopt : std::optional<QString>(nodes.first().id);
        };
        shell = std::make_unique<ShellState>(std::move(hooks), nullptr);
        QObject::connect(shell->toasts(), &ToastQueue::queued, [this](const QString& t) { toasts << t; });
    }

    // Flows may outlive the frame; they finish against this rig before it goes.
    ~ShellRig() {
        if (!retireShell(shell, 10000))
            qWarning("a flow outlived its rig");
        Store::logout();
    }

    Core core() const { return shell->core(); }

    void setNodes(std::initializer_list<const char*> ids) {
        QJsonArray nodes;
        for (const char* id : ids)
            nodes.append(
                QJsonObject{{"id", id}, {"name", id}, {"endpoint", QStringLiteral("%1.example").arg(id)}});
        service.on("/api/nodes", TinyResponse{200, json({{"ok", true}, {"nodes", nodes}})});
    }
    void connectReply(const QString& id, const QJsonObject& reply) {
        service.on(QStringLiteral("/api/nodes/%1/connect").arg(id), TinyResponse{200, json(reply)});
    }
    static QJsonObject fallbackDescription() {
        return QJsonObject{
            {"outbounds", QJsonArray{QJsonObject{{"type", "direct"}, {"inet4_bind_address", "127.0.0.2"}}}}};
    }

    bool tunnelUp() const { return wgRunning; }
    bool proxyUp() const { return pxRunning; }
    // The running tunnel dies: the service manager no longer reports it.
    void killTunnel() { wgRunning = false; }

    // Line us1 has an exit of its own.
    QString exitIp() {
        if (!tunnelUp() || !tunnelCarries)
            return baseIp;
        std::lock_guard lock(confMu);
        return lastConf.contains(QLatin1String("us1")) ? QStringLiteral("198.51.100.21") : tunnelIp;
    }
    std::mutex confMu;
    QString lastConf;

    // the host calls, without the status queries
    std::vector<std::string> actions() const {
        std::vector<std::string> out;
        for (const auto& m : host.methods())
            if (m != "status")
                out.push_back(m);
        return out;
    }

    void signIn() {
        shell->core()->me = QJsonObject{{"ok", true}, {"active", true}};
        QCoro::waitFor(shell::refresh(core()));
        QTRY_VERIFY(!core()->pinging); // the measurement the refresh started
    }
};

} // namespace kes::test
