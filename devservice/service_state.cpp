#include "devservice/service_state.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRandomGenerator>

namespace kes::dev {

namespace {
constexpr qint64 kDay = 86400;

QString randomHex(int bytes) {
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(raw.data()),
                                         reinterpret_cast<quint32*>(raw.data()) + bytes / 4);
    return QString::fromLatin1(raw.toHex());
}

// "expire_in_days" lets a seed say "in 30 days" without a clock; it becomes "expire_at".
QJsonObject resolveTimes(QJsonObject account, qint64 now) {
    if (account.contains("expire_in_days")) {
        account["expire_at"] = now + static_cast<qint64>(account.value("expire_in_days").toDouble() * kDay);
        account.remove("expire_in_days");
    }
    return account;
}

QJsonObject seedNode(const char* id, const char* name, const char* endpoint, const char* region,
                     const char* desc, double load, const char* exitIp, bool fallback) {
    QJsonObject n{{"id", id},         {"name", name},     {"endpoint", endpoint},
                  {"region", region}, {"desc", desc},     {"probe", "/probe/262144"},
                  {"load", load},     {"exit_ip", exitIp}};
    if (fallback)
        n["fallback"] = true;
    return n;
}
} // namespace

Package Package::fromJson(const QJsonObject& o) {
    Package p;
    p.file = o.value("file").toString();
    p.size = static_cast<qint64>(o.value("size").toDouble(-1));
    p.seed = static_cast<quint64>(o.value("seed").toDouble(7));
    p.fault = o.value("fault").toObject();
    p.noLength = o.value("no_length").toBool();
    return p;
}

qint64 ServiceState::now() const {
    return QDateTime::currentSecsSinceEpoch() + m_clockAhead;
}

QJsonObject ServiceState::defaults() {
    const QJsonArray accounts{
        QJsonObject{{"email", "demo@kestrel.test"},
                    {"password", "kestrel-demo"},
                    {"active", true},
                    {"plan_name", "年卡"},
                    {"expire_in_days", 180},
                    {"invited_count", 3},
                    {"invite_code", "KES8D2Q"},
                    {"devices", QJsonArray{QJsonObject{{"id", 7}, {"created_in_days", -21}}}}},
        QJsonObject{{"email", "free@kestrel.test"},
                    {"password", "kestrel-demo"},
                    {"active", false},
                    {"invited_count", 0},
                    {"invite_code", "KESFREE"}},
    };
    QJsonObject local1 = seedNode("lo-1", "本地 01", "127.0.0.1", "本地", "本机回环线路，开发测试用", 0.10,
                                  "203.0.113.31", true);
    local1["probe"] = "/probe/1048576";
    QJsonObject local3 =
        seedNode("lo-3", "本地 03", "127.0.0.3", "本地", "出口不变的线路（走备用通道）", 0.15, "", true);
    QJsonObject tcp =
        seedNode("tcp-1", "TCP 备用 01", "127.0.0.4", "本地", "仅 TCP 备用通道", 0.20, "", true);
    tcp["mode"] = "singbox";
    QJsonObject hidden =
        seedNode("sg-1", "新加坡 01", "127.0.0.51", "新加坡", "维护中", 0.50, "203.0.113.51", false);
    hidden["visible"] = false;
    const QJsonArray nodes{
        seedNode("hk-1", "香港 01", "127.0.0.11", "香港", "香港 CN2 直连，晚高峰稳定", 0.35, "203.0.113.11",
                 true),
        seedNode("hk-2", "香港 02", "127.0.0.12", "香港", "香港 BGP 多线", 0.62, "203.0.113.12", false),
        seedNode("us-1", "美国 洛杉矶", "127.0.0.21", "美国", "美西 GIA 线路", 0.20, "203.0.113.21", true),
        seedNode("jp-1", "日本 东京", "127.0.0.41", "日本", "东京 IIJ 线路", 0.40, "203.0.113.41", false),
        local1,
        local3,
        tcp,
        hidden,
    };
    const QJsonArray plans{
        QJsonObject{{"id", "day"}, {"name", "天卡"}, {"amount", 9.9}, {"days", 1}},
        QJsonObject{{"id", "week"}, {"name", "周卡"}, {"amount", 19.9}, {"days", 7}},
        QJsonObject{{"id", "month"}, {"name", "月卡"}, {"amount", 29.0}, {"days", 30}, {"tag", "热销"}},
        QJsonObject{{"id", "quarter"}, {"name", "季卡"}, {"amount", 99.0}, {"days", 90}},
        QJsonObject{{"id", "year"}, {"name", "年卡"}, {"amount", 299.0}, {"days", 365}, {"tag", "最划算"}},
    };
    const QJsonObject version{
        {"version", "1.2.32"},
        {"notes", "修复若干问题，提升连接稳定性"},
        {"windows",
         QJsonObject{{"file", "Kestrel-Setup-1.2.32.exe"}, {"size", 3 * 1024 * 1024}, {"seed", 1232}}},
        {"windows_zip",
         QJsonObject{{"file", "Kestrel-1.2.32-portable.zip"}, {"size", 2 * 1024 * 1024}, {"seed", 1233}}},
    };
    return QJsonObject{{"accounts", accounts}, {"verify_code", "123456"}, {"nodes", nodes},
                       {"plans", plans},       {"version", version},      {"packages", QJsonArray{}}};
}

bool ServiceState::load(const QJsonObject& seed, QString* error) {
    const QJsonObject base = defaults();
    auto pick = [&](const char* key) { return seed.contains(key) ? seed.value(key) : base.value(key); };

    *this = ServiceState();
    if (!loadAccounts(pick("accounts"), error))
        return false;
    m_verifyCode = pick("verify_code").toString();
    const QJsonValue nodes = pick("nodes"), plans = pick("plans"), version = pick("version"),
                     packages = pick("packages");
    if (!nodes.isArray() || !plans.isArray() || !version.isObject() || !packages.isArray()) {
        *error = "nodes, plans and packages must be lists, version an object";
        return false;
    }
    m_nodes = nodes.toArray();
    for (const QJsonValue& n : m_nodes)
        if (!n.isObject() || idText(n.toObject().value("id")).isEmpty()) {
            *error = "every node needs an id";
            return false;
        }
    m_plans = plans.toArray();
    m_version = version.toObject();
    m_seedPackages = packages.toArray();
    for (const QJsonValue& p : packages.toArray()) {
        const QJsonObject o = p.toObject();
        m_packages.append(Package::fromJson(o));
    }
    for (const char* key : {"windows", "windows_zip"}) {
        const QJsonObject o = m_version.value(key).toObject();
        if (o.contains("file"))
            m_packages.append(Package::fromJson(o));
    }
    for (const Package& p : m_packages)
        if (p.file.isEmpty() || p.file.contains(u'/') || p.file.contains(u'\\') || p.file.startsWith(u'.') ||
            p.size < 0) {
            *error = "a package needs a plain file name and a size";
            return false;
        }
    return true;
}

bool ServiceState::patch(const QJsonObject& changes, QString* error) {
    QJsonObject parts = changes;
    parts["accounts"] = QJsonArray{};
    ServiceState check;
    if (!check.load(parts, error))
        return false;
    if (changes.contains("nodes"))
        m_nodes = check.m_nodes;
    if (changes.contains("plans"))
        m_plans = check.m_plans;
    if (changes.contains("verify_code"))
        m_verifyCode = check.m_verifyCode;
    if (changes.contains("version") || changes.contains("packages")) {
        if (changes.contains("version"))
            m_version = check.m_version;
        // keep the packages of the part not given
        ServiceState merged;
        QJsonObject both{{"accounts", QJsonArray{}}, {"version", m_version}};
        both["packages"] = changes.contains("packages") ? changes.value("packages") : m_seedPackages;
        if (!merged.load(both, error))
            return false;
        m_packages = merged.m_packages;
        m_seedPackages = both.value("packages").toArray();
    }
    for (const QJsonValue& v : changes.value("accounts").toArray()) {
        const QJsonObject a = resolveTimes(v.toObject(), now());
        const QString email = a.value("email").toString().trimmed().toLower();
        if (email.isEmpty()) {
            *error = "every account needs an email";
            return false;
        }
        QJsonObject& target = m_accounts[email];
        if (!m_accountOrder.contains(email))
            m_accountOrder.append(email);
        for (auto it = a.begin(); it != a.end(); ++it)
            if (it.value().isNull())
                target.remove(it.key());
            else if (it.key() != "devices")
                target[it.key()] = it.value();
    }
    return true;
}

bool ServiceState::loadAccounts(const QJsonValue& v, QString* error) {
    if (!v.isArray()) {
        *error = "accounts must be a list";
        return false;
    }
    qint64 maxDevice = 0;
    for (const QJsonValue& a : v.toArray()) {
        QJsonObject account = resolveTimes(a.toObject(), now());
        const QString email = account.value("email").toString().trimmed().toLower();
        if (email.isEmpty()) {
            *error = "every account needs an email";
            return false;
        }
        const QJsonArray devices = account.take("devices").toArray();
        m_accounts.insert(email, account);
        m_accountOrder.append(email);
        if (m_demo.isEmpty())
            m_demo = account;
        for (const QJsonValue& d : devices) {
            const QJsonObject o = d.toObject();
            Session s;
            s.token = o.contains("token") ? o.value("token").toString() : randomHex(16);
            s.email = email;
            s.deviceId = static_cast<qint64>(o.value("id").toDouble());
            s.createdAt = o.contains("created_at")
                              ? static_cast<qint64>(o.value("created_at").toDouble())
                              : now() + static_cast<qint64>(o.value("created_in_days").toDouble() * kDay);
            maxDevice = qMax(maxDevice, s.deviceId);
            m_sessions.add(s, now());
        }
    }
    m_nextDevice = qMax<qint64>(maxDevice + 1, 100);
    return true;
}

QJsonObject* ServiceState::account(const QString& email) {
    auto it = m_accounts.find(email.trimmed().toLower());
    return it == m_accounts.end() ? nullptr : &it.value();
}

QString ServiceState::addSession(const QString& email) {
    const qint64 t = now();
    Session s{randomHex(24), email.trimmed().toLower(), m_nextDevice++, t};
    QString token = s.token;
    m_sessions.add(std::move(s), t);
    return token;
}

const Session* ServiceState::useSession(const QString& token) {
    return m_sessions.use(token, now());
}

void ServiceState::removeSession(const QString& token) {
    m_sessions.remove(token);
}

QList<Session> ServiceState::sessionsOf(const QString& email) const {
    return m_sessions.ofAccount(email, now());
}

bool ServiceState::removeDevice(const QString& email, qint64 deviceId) {
    return m_sessions.removeDevice(email, deviceId);
}

bool ServiceState::inviteCodeExists(const QString& code) const {
    for (const QJsonObject& a : m_accounts)
        if (a.value("invite_code").toString().compare(code, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool ServiceState::registerAccount(const QString& email, const QString& password, const QString& inviteCode) {
    const QString key = email.trimmed().toLower();
    if (m_accounts.contains(key))
        return false;
    if (!inviteCode.isEmpty())
        for (QJsonObject& a : m_accounts)
            if (a.value("invite_code").toString().compare(inviteCode, Qt::CaseInsensitive) == 0)
                a["invited_count"] = a.value("invited_count").toInt() + 1;
    QString code = "KES" + randomHex(4).toUpper().left(5);
    m_accounts.insert(key, QJsonObject{{"email", email.trimmed()},
                                       {"password", password},
                                       {"active", false},
                                       {"invited_count", 0},
                                       {"invite_code", code}});
    m_accountOrder.append(key);
    return true;
}

bool ServiceState::isActive(const QJsonObject& account, qint64 now) {
    if (account.contains("active"))
        return account.value("active").toBool();
    return static_cast<qint64>(account.value("expire_at").toDouble()) > now;
}

QString ServiceState::idText(const QJsonValue& v) {
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d == static_cast<double>(static_cast<qint64>(d)) ? QString::number(static_cast<qint64>(d))
                                                                : QString::number(d);
    }
    if (v.isBool())
        return v.toBool() ? "true" : "false";
    return {};
}

std::optional<QJsonObject> ServiceState::node(const QString& id) const {
    for (const QJsonValue& n : m_nodes)
        if (idText(n.toObject().value("id")) == id)
            return n.toObject();
    return std::nullopt;
}

std::optional<QJsonObject> ServiceState::plan(const QString& id) const {
    for (const QJsonValue& p : m_plans)
        if (idText(p.toObject().value("id")) == id)
            return p.toObject();
    return std::nullopt;
}

Order& ServiceState::addOrder(const QString& email, const QString& planId) {
    QString trade;
    do {
        trade = QDateTime::currentDateTime().toString("yyyyMMddHHmmss") +
                QString::number(QRandomGenerator::system()->bounded(100000, 999999));
    } while (m_orders.contains(trade));
    Order o{trade, email, planId, false, now()};
    return *m_orders.insert(trade, o);
}

Order* ServiceState::order(const QString& tradeNo) {
    auto it = m_orders.find(tradeNo);
    return it == m_orders.end() ? nullptr : &it.value();
}

bool ServiceState::pay(const QString& tradeNo) {
    Order* o = order(tradeNo);
    if (!o)
        return false;
    if (o->paid)
        return true;
    o->paid = true;
    QJsonObject* a = account(o->email);
    const auto p = plan(o->planId);
    if (a && p) {
        const qint64 t = now();
        const qint64 from = qMax(t, static_cast<qint64>(a->value("expire_at").toDouble()));
        const qint64 days = p->contains("days") ? static_cast<qint64>(p->value("days").toDouble()) : 30;
        (*a)["active"] = true;
        (*a)["plan_name"] = p->value("name").toString(idText(p->value("id")));
        (*a)["expire_at"] = from + days * kDay;
    }
    return true;
}

const Package* ServiceState::package(const QString& file) const {
    for (const Package& p : m_packages)
        if (p.file == file)
            return &p;
    return nullptr;
}

void ServiceState::setTunnel(const QString& nodeId, bool up) {
    m_tunnels.removeAll(nodeId);
    if (up)
        m_tunnels.append(nodeId);
}

std::optional<QString> ServiceState::upTunnel() const {
    if (m_tunnels.isEmpty())
        return std::nullopt;
    return m_tunnels.last();
}

QJsonArray ServiceState::tunnels() const {
    return QJsonArray::fromStringList(m_tunnels);
}

} // namespace kes::dev
