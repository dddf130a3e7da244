#include "tests/e2e/tunnel_rig.h"

#include "app/services/store.h"
#include "host/platform/posix/interface_state.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QThread>
#include <unistd.h>

namespace kes::test {

namespace {
const char* const kTunnel = "kestrel";
const QString kGoodLine = QStringLiteral("wg-1");
const QString kNodeTunnelAddress = QStringLiteral("10.66.0.1/16");
constexpr int kToolLimitMs = 10000;
constexpr int kKesctlLimitMs = 60000;

QString env(const char* name) {
    return qEnvironmentVariable(name);
}

QJsonObject line(const char* id, const QString& key) {
    return QJsonObject{{"id", id},
                       {"name", id},
                       {"endpoint", env("KES_RIG_NODE_ADDR")},
                       {"region", QStringLiteral("本地")},
                       {"wg_private_key", key}};
}

QList<QJsonObject> jsonLines(const QByteArray& out) {
    QList<QJsonObject> lines;
    for (const QByteArray& l : out.split('\n'))
        if (!l.trimmed().isEmpty())
            lines << QJsonDocument::fromJson(l).object();
    return lines;
}

// One value of a configuration line "Key = value" (the first such line).
QString confValue(const QString& conf, const QString& key) {
    const QRegularExpression re(QStringLiteral("^\\s*%1\\s*=\\s*(.+?)\\s*$").arg(key),
                                QRegularExpression::MultilineOption |
                                    QRegularExpression::CaseInsensitiveOption);
    return re.match(conf).captured(1);
}

bool runTool(const QStringList& command, const QByteArray& input, QByteArray* output, QString* error) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(command.first(), command.mid(1));
    if (!p.waitForStarted(kToolLimitMs)) {
        *error = command.join(' ') + ": cannot start";
        return false;
    }
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(kToolLimitMs))
        p.kill();
    const QByteArray out = p.readAll();
    if (output)
        *output = out;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = command.join(' ') + ": " + QString::fromLocal8Bit(out).trimmed();
        return false;
    }
    return true;
}

// "net:[<inode>]": which network namespace a process is in.
QByteArray netNamespaceOf(const QString& pid) {
    char target[64] = {};
    const QByteArray link = QStringLiteral("/proc/%1/ns/net").arg(pid).toLatin1();
    const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
    return n > 0 ? QByteArray(target, static_cast<int>(n)) : QByteArray();
}
} // namespace

QStringList KesctlRun::toasts() const {
    QStringList out;
    for (const QJsonObject& l : lines)
        if (l.contains(QLatin1String("toast")))
            out << l.value(QLatin1String("toast")).toString();
    return out;
}

QString TunnelRig::unavailable() {
    for (const char* v : {"KES_RIG_CLIENT_NS", "KES_RIG_NODE_NS", "KES_RIG_NODE_IF", "KES_RIG_NODE_ADDR",
                          "KES_RIG_SERVICE_ADDR", "KES_RIG_EXIT_ADDR", "KES_RIG_CLIENT_ADDR"})
        if (env(v).isEmpty())
            return QStringLiteral("not started by tests/e2e/netns_rig.sh (no %1)").arg(QLatin1String(v));
    return {};
}

QString TunnelRig::clientAddress() {
    return env("KES_RIG_CLIENT_ADDR");
}
QString TunnelRig::exitAddress() {
    return env("KES_RIG_EXIT_ADDR");
}

QJsonObject TunnelRig::nodesState(const QString& nodeKey, const QString& otherKey) {
    QJsonObject badAddress = line("badaddr-1", nodeKey);
    badAddress["wg_address"] = QStringLiteral("10.66.0.9/32, ff02::1/128"); // multicast: refused
    QJsonObject badMtu = line("badmtu-1", nodeKey);
    badMtu["wg_mtu"] = 60;
    return QJsonObject{
        {"nodes", QJsonArray{line("wg-1", nodeKey), line("wrongkey-1", otherKey), badAddress, badMtu}}};
}

TunnelRig::TunnelRig() {
    for (const char* d : {"XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME"}) {
        const QString path = root_.filePath(QString::fromLatin1(d));
        QDir().mkpath(path);
        qputenv(d, path.toUtf8()); // kesctl inherits them; Store below reads the same files
    }
}

TunnelRig::~TunnelRig() {
    // A road that failed half-way may have left its tunnel up: take it down the product's way
    // (netns_rig.sh ends whatever is left after that).
    if (dev_.isRunning() && !leftovers().isEmpty())
        kesctl({QStringLiteral("disconnect")});
    stopNode();
    dev_.stop();
}

bool TunnelRig::start() {
    QByteArray key, other;
    if (!runTool({"wg", "genkey"}, {}, &key, &error_) || !runTool({"wg", "genkey"}, {}, &other, &error_))
        return false;
    serverKey_ = QString::fromLatin1(key.trimmed());

    // The fake wireguard is the component; in its real mode it drives wireguard-go.
    const QString components = root_.filePath("XDG_DATA_HOME") + "/Kestrel";
    QDir().mkpath(components);
    const QString wireguard = components + "/wireguard.exe";
    if (!QFile::copy(QStringLiteral(KES_COMPONENTS_DIR "/wireguard.exe"), wireguard)) {
        error_ = "cannot copy the tunnel component";
        return false;
    }
    QFile::setPermissions(wireguard, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    DevService::Options options;
    options.launcher = QStringList{"ip", "netns", "exec", env("KES_RIG_NODE_NS")};
    options.extraArguments =
        QStringList{"--listen", env("KES_RIG_SERVICE_ADDR"), "--ca-dir", root_.filePath("ca")};
    nodes_ = nodesState(serverKey_, QString::fromLatin1(other.trimmed()));
    if (!dev_.start(nodes_, options)) {
        error_ = "devservice: " + dev_.lastError();
        return false;
    }
    const KesctlRun login = kesctl({QStringLiteral("login"), QString::fromLatin1(DevService::demoEmail)});
    if (login.exitCode != 0) {
        error_ = "kesctl login failed";
        return false;
    }

    // What the service hands this device: the node needs its public key and address.
    const QString token = dev_.login();
    const QByteArray body =
        QJsonDocument(QJsonObject{{"device_id", Store::deviceId()}}).toJson(QJsonDocument::Compact);
    const DevService::Reply reply = dev_.call("POST", "/api/nodes/" + kGoodLine.toLatin1() + "/connect", body,
                                              {{"Authorization", "Bearer " + token.toLatin1()},
                                               {"X-Client-Capabilities", DevService::capabilities},
                                               {"Content-Type", "application/json"}});
    const QString conf = reply.json().value("conf").toString();
    QByteArray publicKey;
    if (conf.isEmpty() ||
        !runTool({"wg", "pubkey"}, confValue(conf, "PrivateKey").toLatin1() + "\n", &publicKey, &error_)) {
        error_ = "no client key from the service: " + QString::fromUtf8(reply.body) + " " + error_;
        return false;
    }
    clientPeer_ = "PublicKey = " + QString::fromLatin1(publicKey.trimmed()) +
                  "\nAllowedIPs = " + confValue(conf, "Address") + "\n";
    return true;
}

bool TunnelRig::runIn(const QStringList& command, const QByteArray& input, QByteArray* output) {
    return runTool(QStringList{"ip", "netns", "exec", env("KES_RIG_NODE_NS")} + command, input, output,
                   &error_);
}

bool TunnelRig::startNode() {
    stopNode();
    const QString iface = env("KES_RIG_NODE_IF");
    node_ = std::make_unique<QProcess>();
    node_->setProcessChannelMode(QProcess::MergedChannels);
    node_->setStandardOutputFile(root_.filePath("node.log"), QIODevice::Append);
    node_->start("ip", {"netns", "exec", env("KES_RIG_NODE_NS"), "wireguard-go", "-f", iface});
    if (!node_->waitForStarted(kToolLimitMs)) {
        error_ = "wireguard-go does not start";
        return false;
    }
    const QString socket = "/var/run/wireguard/" + iface + ".sock";
    const QDeadlineTimer ready(kToolLimitMs);
    while (!QFile::exists(socket) && node_->state() == QProcess::Running && !ready.hasExpired())
        QThread::msleep(5);
    if (!QFile::exists(socket)) {
        error_ = "wireguard-go made no interface " + iface;
        return false;
    }
    const QByteArray conf = "[Interface]\nPrivateKey = " + serverKey_.toLatin1() +
                            "\nListenPort = 51820\n\n[Peer]\n" + clientPeer_.toLatin1();
    return runIn({"wg", "setconf", iface, "/dev/stdin"}, conf) &&
           runIn({"ip", "address", "add", kNodeTunnelAddress, "dev", iface}) &&
           runIn({"ip", "link", "set", iface, "up"});
}

bool readJsonLinesUntil(QProcess& p, QList<QJsonObject>& seen,
                        const std::function<bool(const QJsonObject&)>& done, int limitMs) {
    const QDeadlineTimer limit(limitMs);
    while (!limit.hasExpired()) {
        while (p.canReadLine()) {
            const QJsonObject line = QJsonDocument::fromJson(p.readLine()).object();
            seen << line;
            if (done(line))
                return true;
        }
        if (p.state() != QProcess::Running && !p.canReadLine())
            return false;
        p.waitForReadyRead(100);
    }
    return false;
}

bool TunnelRig::setClientLink(bool up) {
    const QString link = env("KES_RIG_CLIENT_IF");
    if (!runTool({"ip", "link", "set", link, up ? "up" : "down"}, {}, nullptr, &error_))
        return false;
    return !up || runTool({"ip", "route", "replace", "default", "via", env("KES_RIG_NODE_ADDR"), "dev", link},
                          {}, nullptr, &error_);
}

bool TunnelRig::offerOnlySoundLine(bool only) {
    const QJsonArray all = nodes_.value("nodes").toArray();
    if (!dev_.patchState(QJsonObject{{"nodes", only ? QJsonArray{all.first()} : all}})) {
        error_ = dev_.lastError();
        return false;
    }
    return true;
}

void TunnelRig::stopNode() {
    if (!node_)
        return;
    node_->terminate();
    if (!node_->waitForFinished(kToolLimitMs)) {
        node_->kill();
        node_->waitForFinished(kToolLimitMs);
    }
    node_.reset();
}

QProcessEnvironment TunnelRig::kesctlEnvironment() const {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("KES_PASSWORD", QString::fromLatin1(DevService::demoPassword));
    e.insert("KES_STANDIN_TUNNEL", "wireguard-go");
    e.insert("KES_STANDIN_LOG", root_.filePath("standin.log"));
    return e;
}

KesctlRun TunnelRig::kesctl(const QStringList& args) {
    KesctlRun run;
    QProcess p;
    p.setProcessEnvironment(kesctlEnvironment());
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(KES_KESCTL_PATH), args);
    p.closeWriteChannel();
    if (!p.waitForFinished(kKesctlLimitMs)) {
        p.kill();
        p.waitForFinished();
        return run;
    }
    run.exitCode = p.exitCode();
    run.lines = jsonLines(p.readAllStandardOutput());
    return run;
}

std::unique_ptr<QProcess> TunnelRig::startKesctl(const QStringList& args, const QProcessEnvironment& extra) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment e = kesctlEnvironment();
    for (const QString& name : extra.keys())
        e.insert(name, extra.value(name));
    p->setProcessEnvironment(e);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QStringLiteral(KES_KESCTL_PATH), args);
    p->closeWriteChannel();
    p->waitForStarted(kToolLimitMs);
    return p;
}

QStringList TunnelRig::leftovers() {
    QStringList left;
    if (host::standin::interfaceState(kTunnel) != host::standin::InterfaceState::Missing)
        left << QStringLiteral("interface kestrel");
    QString ignored;
    for (const char* family : {"-4", "-6"}) {
        QByteArray rules, routes;
        runTool({"ip", family, "rule", "show"}, {}, &rules, &ignored);
        for (const QByteArray& r : rules.split('\n'))
            if (r.contains("51820") || r.contains("suppress_prefixlength"))
                left << "rule " + QString::fromLatin1(r.trimmed());
        runTool({"ip", family, "route", "show", "table", "51820"}, {}, &routes, &ignored);
        if (!routes.trimmed().isEmpty())
            left << "routes " + QString::fromLatin1(routes.trimmed());
    }
    const QByteArray ours = netNamespaceOf(QStringLiteral("self"));
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (pid.toInt() <= 0 || netNamespaceOf(pid) != ours)
            continue;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        const QString name =
            comm.open(QIODevice::ReadOnly) ? QString::fromLatin1(comm.readAll().trimmed()) : QString();
        if (name == QLatin1String("wireguard-go") || name.startsWith(QLatin1String("wireguard")))
            left << "process " + name + " " + pid;
    }
    if (QFile::exists(root_.filePath("XDG_STATE_HOME") + "/Kestrel/services/WireGuardTunnel$kestrel"))
        left << QStringLiteral("service record");
    return left;
}

QString TunnelRig::standinLog() const {
    QFile f(root_.filePath("standin.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace kes::test
