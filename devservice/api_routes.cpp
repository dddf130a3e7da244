#include "devservice/api_routes.h"

#include "devservice/zip_package_body.h"

#include "devservice/body_sources.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

namespace kes::dev {

namespace {

HttpResponse refuse(const QString& message, int status = 200) {
    return HttpResponse::json(QJsonObject{{"ok", false}, {"error", message}}, status);
}

HttpResponse okReply(QJsonObject fields = {}) {
    fields.insert("ok", true);
    return HttpResponse::json(fields);
}

bool plausibleEmail(const QString& email) {
    static const QRegularExpression re(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)");
    return re.match(email).hasMatch();
}

// Node fields that only the service uses; /nodes leaves them out.
const QStringList& internalNodeFields() {
    static const QStringList fields{"exit_ip", "fallback",       "fault",      "mode",   "connect_error",
                                    "wg_port", "wg_private_key", "wg_address", "wg_mtu", "traffic"};
    return fields;
}

QJsonObject defaultFallback() {
    return QJsonObject{
        {"outbounds",
         QJsonArray{QJsonObject{{"type", "direct"}, {"tag", "proxy"}, {"inet4_bind_address", "127.0.0.2"}}}}};
}

} // namespace

QString ApiRoutes::exitAddress(const ServiceContext& c, const QHostAddress& peer) {
    if (peer == QHostAddress(QHostAddress::LocalHost)) {
        if (const auto id = c.state.upTunnel()) {
            const qsizetype index = [&] {
                const QJsonArray& nodes = c.state.nodes();
                for (qsizetype i = 0; i < nodes.size(); ++i)
                    if (ServiceState::idText(nodes[i].toObject().value("id")) == *id)
                        return i;
                return qsizetype(-1);
            }();
            if (index >= 0) {
                const QJsonObject node = c.state.nodes()[index].toObject();
                if (!node.contains("exit_ip"))
                    return "198.51.100." + QString::number(index % 250 + 1);
                const QString exit = node.value("exit_ip").toString();
                if (!exit.isEmpty())
                    return exit;
            }
        }
    }
    return peer.toString();
}

HttpResponse ApiRoutes::handle(const HttpRequest& r) {
    const QString& path = r.path;
    const bool get = r.method == "GET" || r.method == "HEAD";
    const bool post = r.method == "POST";

    // public endpoints: no token, no capability header
    if (path == "/api/plans" || path == "/api/version" || path == "/api/echo") {
        if (!get)
            return refuse("请求方式不支持", 405);
        if (path == "/api/plans")
            return plans();
        if (path == "/api/version")
            return version();
        return HttpResponse::text(exitAddress(c, r.peer).toUtf8() + "\n");
    }

    if (!r.hasHeader("x-client-capabilities"))
        return refuse("客户端版本过低，请升级到最新版本后重试", 400);

    QJsonObject body;
    if (post) {
        if (!r.header("content-type").toLower().startsWith("application/json"))
            return refuse("请求格式错误", 415);
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson(r.body.isEmpty() ? QByteArray("{}") : r.body, &err);
        if (err.error != QJsonParseError::NoError || !doc.isObject())
            return refuse("请求格式错误", 400);
        body = doc.object();
    }

    if (path == "/api/login" || path == "/api/register" || path == "/api/send_code") {
        if (!post)
            return refuse("请求方式不支持", 405);
        if (path == "/api/login")
            return login(body);
        if (path == "/api/register")
            return registerAccount(body);
        return sendCode(body);
    }

    // the raw path keeps an escaped "/" inside a node id in one segment
    const QList<QByteArray> segments = r.rawPath.split('/');
    const bool nodeAction = segments.size() == 5 && segments[1] == "api" && segments[2] == "nodes" &&
                            (segments[4] == "connect" || segments[4] == "disconnect");
    const bool known = nodeAction || path == "/api/me" || path == "/api/nodes" || path == "/api/logout" ||
                       path == "/api/subscribe" || path == "/api/order_status" || path == "/api/devices" ||
                       path == "/api/devices/revoke";
    if (!known)
        return refuse("接口不存在", 404);

    const QByteArray auth = r.header("authorization");
    if (!auth.startsWith("Bearer ") || auth.size() <= 7)
        return refuse("未登录", 401);
    const Session* found = c.state.useSession(QString::fromUtf8(auth.mid(7)));
    if (!found)
        return refuse("登录已失效，请重新登录", 401);
    const Session s = *found;

    const bool wantsPost =
        nodeAction || path == "/api/logout" || path == "/api/subscribe" || path == "/api/devices/revoke";
    if (wantsPost ? !post : !get)
        return refuse("请求方式不支持", 405);

    if (nodeAction) {
        const QString id = QUrl::fromPercentEncoding(segments[3]);
        return segments[4] == "connect" ? connectNode(s, id, body) : disconnectNode(id);
    }
    if (path == "/api/me")
        return me(s);
    if (path == "/api/nodes")
        return nodes();
    if (path == "/api/logout") {
        c.state.removeSession(s.token);
        return okReply();
    }
    if (path == "/api/subscribe")
        return subscribe(s, body);
    if (path == "/api/order_status")
        return orderStatus(s, r);
    if (path == "/api/devices")
        return devices(s);
    return revoke(s, body);
}

HttpResponse ApiRoutes::login(const QJsonObject& body) {
    const QString email = body.value("email").toString().trimmed();
    const QString password = body.value("password").toString();
    if (email.isEmpty() || password.isEmpty())
        return refuse("请输入邮箱和密码");
    const QJsonObject* account = c.state.account(email);
    if (!account || account->value("password").toString() != password)
        return refuse("邮箱或密码错误");
    if (account->value("banned").toBool())
        return refuse("账号已被停用，请联系客服");
    return okReply({{"token", c.state.addSession(email)}});
}

HttpResponse ApiRoutes::registerAccount(const QJsonObject& body) {
    const QString email = body.value("email").toString().trimmed();
    const QString password = body.value("password").toString();
    const QString invite = body.value("invite_code").toString().trimmed();
    if (!plausibleEmail(email))
        return refuse("邮箱格式不正确");
    if (password.size() < 6)
        return refuse("密码长度至少 6 位");
    if (!c.state.verifyCode().isEmpty()) {
        if (!body.contains("code"))
            return refuse("请输入邮箱验证码");
        if (body.value("code").toString() != c.state.verifyCode())
            return refuse("验证码错误或已过期");
    }
    if (!invite.isEmpty() && !c.state.inviteCodeExists(invite))
        return refuse("邀请码无效");
    if (!c.state.registerAccount(email, password, invite))
        return refuse("该邮箱已注册，请直接登录");
    return okReply({{"token", c.state.addSession(email)}});
}

HttpResponse ApiRoutes::sendCode(const QJsonObject& body) {
    if (!plausibleEmail(body.value("email").toString().trimmed()))
        return refuse("邮箱格式不正确");
    return okReply({{"message", "验证码已发送，请查收邮件"}});
}

HttpResponse ApiRoutes::me(const Session& s) {
    const QJsonObject* account = c.state.account(s.email);
    if (!account)
        return refuse("账号不存在", 404);
    QJsonObject reply = *account;
    reply.remove("password");
    reply.remove("banned");
    reply["active"] = ServiceState::isActive(*account, c.state.now());
    return okReply(reply);
}

HttpResponse ApiRoutes::nodes() {
    QJsonArray out;
    for (const QJsonValue& v : c.state.nodes()) {
        QJsonObject n = v.toObject();
        for (const QString& f : internalNodeFields())
            n.remove(f);
        const QString probe = n.value("probe").toString();
        if (probe.startsWith(u'/'))
            n["probe"] = c.origin + probe;
        out.append(n);
    }
    return okReply({{"nodes", out}});
}

HttpResponse ApiRoutes::connectNode(const Session& s, const QString& id, const QJsonObject& body) {
    const auto node = c.state.node(id);
    if (!node)
        return refuse("线路不存在", 404);
    const QString device = body.value("device_id").toString();
    if (device.isEmpty())
        return refuse("缺少设备标识");
    const QJsonObject* account = c.state.account(s.email);
    if (!account || !ServiceState::isActive(*account, c.state.now()))
        return refuse("会员已到期，请续费后使用");
    if (node->contains("connect_error"))
        return refuse(node->value("connect_error").toString());

    if (!c.clientKeys.contains(device)) {
        c.clientKeys.insert(device, generateKeyPair());
        c.clientAddresses.insert(device, static_cast<int>(c.clientAddresses.size()) + 2);
    }
    if (!c.nodeKeys.contains(id)) {
        // A node that a test runs for real (wireguard-go in a namespace) brings its own key.
        const KeyPair seeded = keyPairOf(node->value("wg_private_key").toString());
        c.nodeKeys.insert(id, seeded.publicKey.isEmpty() ? generateKeyPair() : seeded);
    }
    const int n = c.clientAddresses.value(device);
    WireGuardConfInput in;
    in.privateKey = c.clientKeys.value(device).privateKey;
    in.address = node->value("wg_address").toString(QString("10.66.%1.%2/32").arg(n / 250).arg(n % 250 + 2));
    in.mtu = node->value("wg_mtu").toInt(1420);
    in.serverPublicKey = c.nodeKeys.value(id).publicKey;
    QString host = ServiceState::idText(node->value("endpoint"));
    if (host.contains(u':'))
        host = "[" + host + "]";
    in.endpoint = host + ":" + QString::number(node->value("wg_port").toInt(51820));
    in.reportUrl = c.origin + "/_dev/tunnel/" + QString::fromLatin1(QUrl::toPercentEncoding(id));
    in.fault = node->value("fault").toString();
    const QJsonArray traffic = node->value("traffic").toArray();
    if (traffic.size() == 2)
        in.traffic = QString::number(traffic[0].toInteger()) + " " + QString::number(traffic[1].toInteger());

    QJsonObject reply{{"mode", node->value("mode").toString("wireguard")}, {"conf", wireGuardConf(in)}};
    const QJsonValue fallback = node->value("fallback");
    if (fallback.isObject())
        reply["fallback"] = fallback;
    else if (fallback.toBool())
        reply["fallback"] = defaultFallback();
    return okReply(reply);
}

HttpResponse ApiRoutes::disconnectNode(const QString& id) {
    if (!c.state.node(id))
        return refuse("线路不存在", 404);
    return okReply();
}

HttpResponse ApiRoutes::subscribe(const Session& s, const QJsonObject& body) {
    const QString planId = ServiceState::idText(body.value("plan"));
    const auto plan = c.state.plan(planId);
    if (planId.isEmpty() || !plan)
        return refuse("套餐不存在或已下架");
    const Order& o = c.state.addOrder(s.email, planId);
    return okReply({{"out_trade_no", o.tradeNo},
                    {"payurl", c.origin + "/pay/" + o.tradeNo},
                    {"amount", plan->value("amount")}});
}

HttpResponse ApiRoutes::orderStatus(const Session& s, const HttpRequest& r) {
    const QString trade = r.query.queryItemValue("out_trade_no", QUrl::FullyDecoded);
    if (trade.isEmpty())
        return refuse("缺少订单号");
    const Order* o = c.state.order(trade);
    if (!o || o->email != s.email)
        return refuse("订单不存在");
    return okReply({{"out_trade_no", o->tradeNo}, {"paid", o->paid}});
}

HttpResponse ApiRoutes::devices(const Session& s) {
    QJsonArray list;
    for (const Session& d : c.state.sessionsOf(s.email))
        list.append(
            QJsonObject{{"id", d.deviceId}, {"current", d.token == s.token}, {"created_at", d.createdAt}});
    return okReply({{"devices", list}});
}

HttpResponse ApiRoutes::revoke(const Session& s, const QJsonObject& body) {
    const QJsonValue id = body.value("id");
    if (!id.isDouble() || id.toDouble() != static_cast<double>(static_cast<qint64>(id.toDouble())))
        return refuse("参数错误");
    const qint64 deviceId = static_cast<qint64>(id.toDouble());
    if (deviceId == s.deviceId)
        return refuse("不能下线当前设备");
    if (!c.state.removeDevice(s.email, deviceId))
        return refuse("设备不存在或已下线");
    return okReply();
}

HttpResponse ApiRoutes::plans() {
    return okReply({{"plans", c.state.plans()}});
}

QJsonObject ApiRoutes::packageInfo(const QJsonObject& desc) {
    if (!desc.contains("file"))
        return desc; // given as announced
    const QString file = desc.value("file").toString();
    const Package* p = c.state.package(file);
    if (!p)
        return desc;
    if (!c.packageDigests.contains(file)) {
        const auto body = packageBody(p->file, p->seed, p->size);
        c.packageDigests.insert(file, {md5Hex(*body), sha256Hex(*body)});
    }
    const auto digests = c.packageDigests.value(file);
    QJsonObject out{{"url", c.origin + "/updates/" + QString::fromLatin1(QUrl::toPercentEncoding(file))},
                    {"size", static_cast<double>(p->size)},
                    {"md5", QString::fromLatin1(digests.first)},
                    {"sha256", QString::fromLatin1(digests.second)}};
    for (auto it = desc.begin(); it != desc.end(); ++it) {
        const QString& k = it.key();
        if (k == "file" || k == "seed" || k == "fault" || k == "no_length")
            continue;
        if (k == "announce_size")
            out["size"] = it.value();
        else if (k == "size")
            continue;
        else if (it.value().isNull() || (k == "sha256" && it.value() == QJsonValue(false)))
            out.remove(k);
        else
            out[k] = it.value();
    }
    return out;
}

HttpResponse ApiRoutes::version() {
    QJsonObject reply = c.state.version();
    for (const char* key : {"windows", "windows_zip"})
        if (reply.value(key).isObject())
            reply[key] = packageInfo(reply.value(key).toObject());
    return okReply(reply);
}

} // namespace kes::dev
