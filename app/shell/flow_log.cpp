#include "app/shell/flow_log.h"

#include "app/services/log/diagnostic_notes.h"
#include "app/services/log/log_categories.h"
#include "app/shell/line_measures.h"
#include "app/shell/shell_core.h"

#include <QJsonDocument>

namespace kes {

namespace {
const QLoggingCategory& categoryOf(const QString& kind) {
    if (kind.startsWith(QLatin1String("heal")))
        return logs::heal();
    if (kind == QLatin1String("exit_check"))
        return logs::guard();
    return logs::connect();
}

// "name (id)", or the id alone for a line the list does not hold.
QString lineText(const ShellCore& s, const QString& id) {
    for (const NodeRecord& n : s.nodes)
        if (n.id == id)
            return n.name.isEmpty() ? id : QStringLiteral("%1 (%2)").arg(n.name, id);
    return id;
}
} // namespace

void logFlowEvent(const ShellCore& s, const QString& kind, const QJsonObject& fields) {
    // The fields are the flows' own: line ids, truth values, counts and the frame's texts.
    qCInfo(categoryOf(kind)).noquote()
        << kind << QString::fromUtf8(QJsonDocument(fields).toJson(QJsonDocument::Compact));
    const QString node = fields.value(QLatin1String("node")).toString();
    if (kind == QLatin1String("connected") && !node.isEmpty())
        diag::noteLine(lineText(s, node));
    else if (kind == QLatin1String("disconnected"))
        diag::noteLine({});
}

void noteMeasured(const NodeList& nodes, const LineMeasures& measures) {
    QList<diag::NotedMeasurement> noted;
    noted.reserve(nodes.size());
    int answered = 0;
    for (const NodeRecord& n : nodes) {
        diag::NotedMeasurement m{n.name.isEmpty() ? n.id : QStringLiteral("%1 (%2)").arg(n.name, n.id),
                                 measures.echoOf(n), std::nullopt};
        if (const std::optional<ProbeStat>& probe = measures.probeOf(n))
            m.probeMs = probe->latencyMs;
        answered += m.echoMs || m.probeMs ? 1 : 0;
        noted.append(std::move(m));
    }
    qCInfo(logs::connect).noquote() << "measured" << nodes.size() << "lines," << answered << "answered";
    diag::noteMeasurements(std::move(noted));
}

} // namespace kes
