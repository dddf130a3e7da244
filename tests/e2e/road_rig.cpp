#include "tests/e2e/road_rig.h"

#include "app/services/api.h"
#include "app/services/connection_guard.h"
#include "app/services/kernel.h"
#include "app/services/store.h"
#include "app/services/vpn.h"
#include "app/services/vpn_channel.h"
#include "common/time_scale.h"
#include "host/core/system_proxy.h"
#include "host/platform/posix/service_record.h"
#include "tests/support/retire_shell.h"
#include "tests/support/user_folders.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <csignal>
#include <thread>

namespace kes::test {

HandlerFn HostInterposer::around(HandlerFn handler) {
    return [this, handler](const Bytes& message, ReplyFn reply) {
        Rule rule;
        if (auto call = decodeCall(message)) {
            std::lock_guard lock(mu_);
            if (auto it = rules_.find(call->method); it != rules_.end())
                rule = it->second;
        }
        if (rule.delay.count() > 0)
            std::this_thread::sleep_for(time::scaled(rule.delay));
        if (rule.refuse) {
            reply(encodeAnswer(Answer::success(Value(false))));
            return;
        }
        handler(message, std::move(reply));
    };
}

void HostInterposer::delay(const std::string& method, std::chrono::milliseconds productTime) {
    std::lock_guard lock(mu_);
    rules_[method].delay = productTime;
}

void HostInterposer::refuse(const std::string& method) {
    std::lock_guard lock(mu_);
    rules_[method].refuse = true;
}

void HostInterposer::clear() {
    std::lock_guard lock(mu_);
    rules_.clear();
}

namespace {
int freePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

QJsonObject node(const char* id, const char* endpoint, const char* exitIp,
                 QJsonValue fallback = QJsonValue()) {
    QJsonObject n{{"id", id}, {"name", id}, {"endpoint", endpoint}, {"region", "本地"}, {"exit_ip", exitIp}};
    if (!fallback.isNull())
        n["fallback"] = fallback;
    return n;
}
} // namespace

QJsonObject RoadRig::nodesState() {
    QJsonObject tcp = node("tcp-1", "127.0.0.31", "", true);
    tcp["mode"] = "singbox";
    QJsonObject shut = node("shut-1", "127.0.0.32", "203.0.113.32");
    shut["connect_error"] = "该线路维护中";
    QJsonObject never = node("never-1", "127.0.0.33", "203.0.113.33");
    never["fault"] = "never";
    const QJsonObject unchangedProxy{
        {"outbounds", QJsonArray{QJsonObject{{"type", "direct"}, {"inet4_bind_address", "127.0.0.1"}}}}};
    return QJsonObject{
        {"nodes",
         QJsonArray{
             node("hk-1", "127.0.0.11", "203.0.113.11", true), // tunnel whose exit moves
             node("hk-2", "127.0.0.12", "203.0.113.12"), node("us-1", "127.0.0.21", "203.0.113.21", true),
             node("same-1", "127.0.0.22", "", true),            // exit never moves; fallback offered
             node("flat-1", "127.0.0.23", ""),                  // exit never moves; no fallback
             node("still-1", "127.0.0.24", "", unchangedProxy), // the fallback's exit does not move either
             tcp, shut, never}}};
}

RoadRig::RoadRig(QObject* context, RoadOptions options) : context_(context) {
    useOwnUserFolders(root_.path());
    qunsetenv("KES_WIREGUARD_SHA256");
    qunsetenv("KES_SINGBOX_SHA256");
    Kernel::forgetDirectory(); // the previous road's folder is gone
    proxyPort_ = freePort();
    qputenv("KES_LOCAL_PROXY_PORT", QByteArray::number(proxyPort_));

    DevService::Options devOptions;
    devOptions.downloadsDir = options.downloadsDir;
    if (!dev.start(nodesState(), devOptions)) {
        qWarning("devservice: %s", qPrintable(dev.lastError()));
        return;
    }
    const QString token = dev.login();
    if (token.isEmpty())
        return;
    Store::setToken(token);

    if (options.installComponents) {
        QDir().mkpath(componentDir());
        for (const char* name : {"wireguard.exe", "sing-box.exe"}) {
            const QString to = componentDir() + "/" + name;
            if (!QFile::copy(QStringLiteral(KES_COMPONENTS_DIR "/") + name, to))
                return;
            QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }

    interposer_ = std::make_unique<HostInterposer>();
    host_ = std::make_unique<InProcessHost>(
        context, host::systemPlatform(), [this](HandlerFn h) { return interposer_->around(std::move(h)); });
    makeShell();
    ready_ = signIn();
}

void RoadRig::makeShell() {
    shell = std::make_unique<ShellState>();
    QObject::connect(shell->toasts(), &ToastQueue::queued, [this](const QString& t) {
        toasts << t;
        qInfo("toast: %s", qPrintable(t));
    });
    // The flow's steps in the test's output, so a road that fails shows how far it got.
    QObject::connect(shell.get(), &ShellState::flowEvent, [](const QString& kind, const QJsonObject& fields) {
        qInfo("flow: %s %s", qPrintable(kind),
              QJsonDocument(fields).toJson(QJsonDocument::Compact).constData());
    });
    KernelProgress* dialog = shell->kernelProgress();
    QObject::connect(dialog, &KernelProgress::openChanged,
                     [this, dialog] { dialogOpened += dialog->isOpen(); });
    QObject::connect(dialog, &KernelProgress::progressChanged,
                     [this, dialog] { progress << dialog->progress(); });
}

bool RoadRig::signIn() {
    const auto me = QCoro::waitFor(Api::me());
    const auto nodes = QCoro::waitFor(Api::nodes());
    if (!me || !nodes)
        return false;
    core()->me = *me;
    core()->nodes.clear();
    for (const QJsonValue& n : nodes->value(QLatin1String("nodes")).toArray())
        core()->nodes << n.toObject();
    return true;
}

void RoadRig::restartFrame() {
    retireShell(shell, 20000);
    toasts.clear();
    makeShell();
}

RoadRig::~RoadRig() {
    if (shell)
        retireShell(shell, 20000);
    if (interposer_) {
        interposer_->clear();
        QCoro::waitFor(Vpn::disconnect()); // nothing of this road outlives it
    }
    host_.reset();
    Store::logout();
}

QString RoadRig::componentDir() const {
    return root_.filePath("data") + "/Kestrel";
}

QString RoadRig::protectedDir() const {
    return root_.filePath("state") + "/Kestrel/ProgramData";
}

QString RoadRig::hostStatus() {
    return QCoro::waitFor(Vpn::status());
}

bool RoadRig::proxyProcessAlive() {
    auto answer = QCoro::waitFor(vpnChannel().invoke(vpn::call::plain(vpn::Method::ProxyRunning)));
    return vpn::isTrue(answer);
}

bool RoadRig::systemProxyOurs() {
    return host::systemProxyIsOurs(host::systemPlatform());
}
bool RoadRig::systemProxyEnabled() {
    return host::systemProxyEnabled(host::systemPlatform());
}

bool RoadRig::killTunnelDaemon() {
    auto record = host::standin::readServiceRecord("WireGuardTunnel$kestrel");
    if (!record || record->pid <= 0)
        return false;
    return ::kill(record->pid, SIGKILL) == 0;
}

QString RoadRig::exitSeenDirectly() {
    const QString echo = serviceEchoUrl();
    return QCoro::waitFor(probeExitIp(echo)).value_or(QString());
}

QStringList RoadRig::connectRequests() {
    QStringList out;
    for (const QJsonValue& r : dev.requests()) {
        const QString path = r.toObject().value("path").toString();
        if (path.startsWith(QLatin1String("/api/nodes/")) && path.endsWith(QLatin1String("/connect")))
            out << path.section(QLatin1Char('/'), 3, 3);
    }
    return out;
}

} // namespace kes::test
