#include "app/shell/node_list.h"

#include "app/services/net/reply.h"

#include <QJsonArray>
#include <QJsonValue>
#include <algorithm>

namespace kes {

namespace {
const QLatin1String kOther("other");

QString textAt(const QJsonObject& node, QLatin1String key) {
    return reply::textOf(node.value(key));
}

// The place of `text` in `list`, added at the end when new.
int intern(QHash<QString, int>& index, QStringList& list, const QString& text) {
    const auto it = index.constFind(text);
    if (it != index.cend())
        return *it;
    const int id = static_cast<int>(list.size());
    index.insert(text, id);
    list.append(text);
    return id;
}
} // namespace

// The region as plain ASCII letters, written into `out` (whose buffer the caller reuses). An
// ASCII label is read in place; a label with anything else at its start goes through full
// Unicode lowering, since a few non-ASCII letters lower to ASCII ones (the Kelvin sign to "k").
void choiceRegionInto(QStringView endpoint, std::string& out) {
    out.clear();
    for (const QChar c : endpoint) {
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z')
            out.push_back(static_cast<char>(u));
        else if (u >= u'A' && u <= u'Z')
            out.push_back(static_cast<char>(u - u'A' + u'a'));
        else if (u < 0x80)
            break; // the dot, a digit, a dash...: the letters end here
        else {
            out.clear();
            const qsizetype dot = endpoint.indexOf(u'.');
            const QString label = (dot < 0 ? endpoint : endpoint.left(dot)).toString().toLower();
            for (const QChar l : label) {
                if (l < u'a' || l > u'z')
                    break;
                out.push_back(static_cast<char>(l.unicode()));
            }
            break;
        }
    }
    if (out.empty())
        out = std::string(kOther.data(), static_cast<size_t>(kOther.size()));
}

NodeRecord nodeRecordOf(const QJsonObject& node) {
    NodeRecord r;
    r.id = textAt(node, QLatin1String("id"));
    r.name = textAt(node, QLatin1String("name"));
    r.endpoint = textAt(node, QLatin1String("endpoint"));
    r.probe = textAt(node, QLatin1String("probe"));
    r.region = textAt(node, QLatin1String("region"));
    r.desc = textAt(node, QLatin1String("desc"));
    const QJsonValue load = node.value(QLatin1String("load"));
    r.load = load.isDouble() ? std::clamp(load.toDouble(), 0.0, 1.0) : 0.0;
    r.visible = node.value(QLatin1String("visible")) != QJsonValue(false);
    return r;
}

void NodeList::reserve(qsizetype nodes) {
    json_.reserve(nodes);
    records_.reserve(nodes);
    endpointIndex_.reserve(nodes);
    probeIndex_.reserve(nodes);
}

NodeList::NodeList(const QList<QJsonObject>& nodes) {
    reserve(nodes.size());
    for (const QJsonObject& node : nodes)
        append(node);
}

NodeList NodeList::fromReply(const QJsonObject& reply) {
    NodeList out;
    const QJsonArray nodes = reply.value(QLatin1String("nodes")).toArray();
    out.reserve(nodes.size());
    for (const QJsonValue& v : nodes)
        if (v.isObject())
            out.append(v.toObject());
    return out;
}

void NodeList::append(const QJsonObject& node) {
    NodeRecord r = nodeRecordOf(node);
    std::string region;
    choiceRegionInto(r.endpoint, region);
    const QByteArray key(region.data(), static_cast<qsizetype>(region.size()));
    const auto it = regionIndex_.constFind(key);
    if (it != regionIndex_.cend()) {
        r.choiceRegion = *it;
    } else {
        r.choiceRegion = static_cast<int>(regions_.size());
        regionIndex_.insert(key, r.choiceRegion);
        regions_.append(key);
    }
    r.endpointId = intern(endpointIndex_, endpoints_, r.endpoint);
    if (!r.probe.isEmpty())
        r.probeId = intern(probeIndex_, probeUrls_, r.probe);
    json_.append(node);
    records_.append(std::move(r));
}

int NodeList::regionIndex(std::string_view region) const {
    return regionIndex_.value(QByteArray::fromRawData(region.data(), static_cast<qsizetype>(region.size())),
                              -1);
}

} // namespace kes
