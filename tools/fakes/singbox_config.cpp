#include "singbox_config.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <arpa/inet.h>

namespace kes::fakes {

namespace {
ConfigRead fail(const QString& why) {
    return {std::nullopt, why.toStdString()};
}

bool ipLiteral(const QString& s) {
    unsigned char buf[16];
    QByteArray a = s.toUtf8();
    return inet_pton(AF_INET, a.constData(), buf) == 1 || inet_pton(AF_INET6, a.constData(), buf) == 1;
}
} // namespace

ConfigRead readSingboxConfig(const std::string& jsonText) {
    QJsonParseError err{};
    QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(jsonText), &err);
    if (err.error != QJsonParseError::NoError)
        return fail("decode config: " + err.errorString() + " at offset " + QString::number(err.offset));
    if (!doc.isObject())
        return fail("decode config: not a JSON object");
    QJsonObject root = doc.object();

    // Inbounds: every type must be known; the first mixed/http one is served.
    static const QSet<QString> knownInbounds = {"mixed", "http", "socks", "tun", "direct"};
    std::optional<ProxyConfig> cfg;
    for (const QJsonValue& v : root.value("inbounds").toArray()) {
        QJsonObject in = v.toObject();
        QString type = in.value("type").toString();
        if (!knownInbounds.contains(type))
            return fail("unknown inbound type: " + type);
        if (cfg || (type != "mixed" && type != "http"))
            continue;
        QString listen = in.value("listen").toString();
        QJsonValue port = in.value("listen_port");
        if (!ipLiteral(listen))
            return fail("inbound " + type + ": listen must be an IP address");
        if (!port.isDouble() || port.toDouble() != static_cast<int>(port.toDouble()) || port.toInt() < 1 ||
            port.toInt() > 65535)
            return fail("inbound " + type + ": invalid listen_port");
        cfg = ProxyConfig{listen.toStdString(), port.toInt(), type == "mixed", {}, {}};
    }
    if (!cfg)
        return fail("no mixed or http inbound");

    static const QSet<QString> knownOutbounds = {"direct", "block"};
    QJsonArray outbounds = root.value("outbounds").toArray();
    if (outbounds.isEmpty())
        return fail("no outbound");
    QString final = root.value("route").toObject().value("final").toString();
    std::optional<QJsonObject> chosen;
    for (const QJsonValue& v : outbounds) {
        QJsonObject out = v.toObject();
        QString type = out.value("type").toString();
        if (!knownOutbounds.contains(type))
            return fail("unknown outbound type: " + type);
        QString tag = out.contains("tag") ? out.value("tag").toString() : type;
        if (!chosen && (final.isEmpty() || tag == final))
            chosen = out;
    }
    if (!chosen)
        return fail("route.final names no outbound: " + final);
    cfg->outboundType = chosen->value("type").toString().toStdString();
    QString bind = chosen->value("inet4_bind_address").toString();
    if (!bind.isEmpty()) {
        unsigned char buf[4];
        if (inet_pton(AF_INET, bind.toUtf8().constData(), buf) != 1)
            return fail("outbound: invalid inet4_bind_address " + bind);
        cfg->bindAddress = bind.toStdString();
    }
    return {cfg, {}};
}

} // namespace kes::fakes
