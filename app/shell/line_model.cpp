#include "app/shell/line_model.h"

#include "app/shell/line_group.h"
#include "app/shell/line_summary.h"

namespace kes {

LineModel::LineModel(QObject* parent) : QAbstractListModel(parent) {}

int LineModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QHash<int, QByteArray> LineModel::roles() {
    return {{IdRole, "lineId"},
            {NameRole, "name"},
            {RegionRole, "region"},
            {GroupRole, "group"},
            {SubtitleRole, "subtitle"},
            {EndpointRole, "endpoint"},
            {LatencyRole, "latency"},
            {ThroughputRole, "throughput"},
            {UnreachableRole, "unreachable"},
            {CurrentRole, "current"},
            {FastestRole, "fastest"},
            {VisibleRole, "visible"},
            {MeasuringRole, "measuring"}};
}

QVariant LineModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    const NodeRecord& line = lines_[row];
    const Row& m = rows_[static_cast<size_t>(row)];
    const auto optional = [](const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); };
    switch (role) {
    case IdRole:
        return line.id;
    case NameRole:
        return line.name;
    case RegionRole:
        return line.region;
    case GroupRole:
        return groups_[static_cast<size_t>(row)];
    case SubtitleRole:
        return line.desc.isEmpty() ? line.region : line.desc;
    case EndpointRole:
        return line.endpoint;
    case LatencyRole:
        return optional(m.latency);
    case ThroughputRole:
        return optional(m.throughput);
    case UnreachableRole:
        return m.unreachable;
    case CurrentRole:
        return row == currentRow_;
    case FastestRole:
        return row == fastestRow_;
    case VisibleRole:
        return line.visible;
    case MeasuringRole:
        return m.measuring;
    default:
        return {};
    }
}

LineModel::Row LineModel::measure(const NodeRecord& line) const {
    Row r;
    // a line without an endpoint gets no latency, so it never waits for one
    r.measuring = !line.endpoint.isEmpty() && pending_.contains(line.endpoint);
    if (!line.endpoint.isEmpty()) {
        const auto ping = pings_.constFind(line.endpoint);
        if (ping != pings_.cend()) {
            r.latency = *ping;
            r.unreachable = !ping->has_value();
        }
    }
    if (!line.probe.isEmpty()) {
        const auto probe = probes_.constFind(line.probe);
        if (probe != probes_.cend() && probe->has_value())
            r.throughput = (*probe)->mbps;
    }
    return r;
}

int LineModel::rowOf(const std::optional<QString>& id, bool visibleOnly) const {
    if (!id)
        return -1;
    for (qsizetype i = 0; i < lines_.size(); ++i)
        if (lines_[i].id == *id && (!visibleOnly || lines_[i].visible))
            return static_cast<int>(i);
    return -1;
}

bool LineModel::setLines(const NodeList& lines) {
    if (lines.isSharedWith(lines_))
        return false;
    if (lines.sameRecords(lines_)) {
        lines_ = lines; // the same lines: kept shared, so the next list compares at once
        return false;
    }
    const bool countMoves = lines.size() != lines_.size();
    beginResetModel();
    lines_ = lines;
    rows_.clear();
    rows_.reserve(static_cast<size_t>(lines_.size()));
    groups_.clear();
    groups_.reserve(static_cast<size_t>(lines_.size()));
    for (const NodeRecord& line : lines_) {
        rows_.push_back(measure(line));
        groups_.push_back(groupOf(line.region, line.id));
    }
    currentRow_ = rowOf(currentId_, false);
    fastestRow_ = rowOf(fastestId_, true);
    endResetModel();
    if (countMoves)
        emit countChanged();
    return true;
}

bool LineModel::setMeasurements(const PingMap& pings, const ProbeMap& probes) {
    if (pings.isSharedWith(pings_) && probes.isSharedWith(probes_))
        return false;
    pings_ = pings;
    probes_ = probes;
    return remeasure({LatencyRole, ThroughputRole, UnreachableRole, MeasuringRole});
}

bool LineModel::setPending(const QSet<QString>& endpoints) {
    if (endpoints == pending_)
        return false;
    pending_ = endpoints;
    return remeasure({MeasuringRole});
}

bool LineModel::remeasure(const QList<int>& roles) {
    std::vector<bool> changed(rows_.size(), false);
    bool any = false;
    for (size_t i = 0; i < rows_.size(); ++i) {
        Row now = measure(lines_[static_cast<qsizetype>(i)]);
        if (now == rows_[i])
            continue;
        rows_[i] = now;
        changed[i] = true;
        any = true;
    }
    if (any)
        emitChanged(changed, roles);
    return any;
}

void LineModel::moveMark(int& mark, int row, int role) {
    if (row == mark)
        return;
    const int was = mark;
    mark = row;
    for (const int r : {was, row})
        if (r >= 0)
            emit dataChanged(index(r), index(r), {role});
}

bool LineModel::setCurrent(const std::optional<QString>& id) {
    currentId_ = id;
    const int was = currentRow_;
    moveMark(currentRow_, rowOf(id, false), CurrentRole);
    return was != currentRow_;
}

bool LineModel::setFastest(const std::optional<QString>& id) {
    fastestId_ = id;
    const int was = fastestRow_;
    moveMark(fastestRow_, rowOf(id, true), FastestRole);
    return was != fastestRow_;
}

// One dataChanged per run of neighbouring changed rows.
void LineModel::emitChanged(const std::vector<bool>& changed, const QList<int>& roles) {
    const int n = static_cast<int>(changed.size());
    for (int i = 0; i < n;) {
        if (!changed[static_cast<size_t>(i)]) {
            ++i;
            continue;
        }
        int j = i;
        while (j + 1 < n && changed[static_cast<size_t>(j + 1)])
            ++j;
        emit dataChanged(index(i), index(j), roles);
        i = j + 1;
    }
}

LineSummary lineSummaryAt(const LineModel& model, int row) {
    if (row < 0 || row >= model.count())
        return {};
    const NodeRecord& line = model.lines()[row];
    const auto optional = [](const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); };
    return {true,
            line.id,
            line.name,
            optional(model.latencyAt(row)),
            optional(model.throughputAt(row)),
            model.unreachableAt(row)};
}

} // namespace kes
