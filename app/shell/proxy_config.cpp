#include "app/shell/proxy_config.h"

#include "app/services/local_proxy.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>

namespace kes {

namespace {

// A JSON object whose members keep the order they are added in.
struct Ordered {
    QList<QPair<QString, QByteArray>> members; // already encoded values

    Ordered& add(const QString& key, const QJsonValue& v) {
        members.append({key, encode(v)});
        return *this;
    }
    Ordered& add(const QString& key, const Ordered& o) {
        members.append({key, o.text()});
        return *this;
    }
    QByteArray text() const {
        QByteArray out = "{";
        for (qsizetype i = 0; i < members.size(); ++i) {
            if (i)
                out += ',';
            out += encode(members[i].first) + ':' + members[i].second;
        }
        return out + '}';
    }
    static QByteArray encode(const QJsonValue& v) {
        QByteArray wrapped = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
        return wrapped.mid(1, wrapped.size() - 2);
    }
};

QByteArray list(std::initializer_list<QByteArray> items) {
    QByteArray out = "[";
    bool first = true;
    for (const QByteArray& i : items) {
        if (!first)
            out += ',';
        out += i;
        first = false;
    }
    return out + ']';
}

// The service's outbound with our tag and resolver: same positions when present, else last.
QByteArray proxyOutbound(const QJsonObject& source) {
    const QString tag = QStringLiteral("tag");
    const QString resolver = QStringLiteral("domain_resolver");
    Ordered p;
    for (auto it = source.begin(); it != source.end(); ++it) {
        if (it.key() == tag)
            p.add(tag, QStringLiteral("proxy"));
        else if (it.key() == resolver)
            p.add(resolver, QStringLiteral("dns-local"));
        else
            p.add(it.key(), it.value());
    }
    if (!source.contains(tag))
        p.add(tag, QStringLiteral("proxy"));
    if (!source.contains(resolver))
        p.add(resolver, QStringLiteral("dns-local"));
    return p.text();
}

} // namespace

QByteArray proxyConfigFromFallback(const QJsonValue& description) {
    const QJsonValue outbounds = description.toObject().value(QStringLiteral("outbounds"));
    if (!description.isObject() || !outbounds.isArray() || outbounds.toArray().isEmpty() ||
        !outbounds.toArray().first().isObject())
        throw FallbackError("fallback description without a usable outbound");

    Ordered log;
    log.add("level", QStringLiteral("warn")).add("timestamp", true);

    Ordered dnsRemote;
    dnsRemote.add("tag", QStringLiteral("dns-remote"))
        .add("type", QStringLiteral("https"))
        .add("server", QStringLiteral("1.1.1.1"))
        .add("detour", QStringLiteral("proxy"));
    Ordered dnsLocal;
    dnsLocal.add("tag", QStringLiteral("dns-local")).add("type", QStringLiteral("local"));
    Ordered dns;
    dns.members.append({"servers", list({dnsRemote.text(), dnsLocal.text()})});
    dns.add("final", QStringLiteral("dns-remote")).add("strategy", QStringLiteral("ipv4_only"));

    Ordered inbound;
    inbound.add("type", QStringLiteral("mixed"))
        .add("tag", QStringLiteral("mixed-in"))
        .add("listen", localProxyHost())
        .add("listen_port", localProxyPort());

    Ordered direct;
    direct.add("type", QStringLiteral("direct")).add("tag", QStringLiteral("direct"));

    Ordered route;
    route.add("final", QStringLiteral("proxy")).add("default_domain_resolver", QStringLiteral("dns-local"));

    Ordered config;
    config.add("log", log).add("dns", dns);
    config.members.append({"inbounds", list({inbound.text()})});
    config.members.append(
        {"outbounds", list({proxyOutbound(outbounds.toArray().first().toObject()), direct.text()})});
    config.add("route", route);
    return config.text();
}

} // namespace kes
