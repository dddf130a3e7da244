#pragma once
// The lines as a list model: one row per node record, in the service's order, with its
// measurement and its marks. A new node list resets the model only when its records differ;
// new measurements, another current line or another automatic choice change the rows that
// they change (dataChanged), nothing else.
#include "app/services/probe_stat.h"
#include "app/shell/node_list.h"

#include <QAbstractListModel>
#include <QSet>
#include <optional>
#include <vector>

namespace kes {

class LineModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
  public:
    // Role names as QML reads them (the line id is "lineId": "id" names an object in QML).
    enum Role {
        IdRole = Qt::UserRole + 1, // "lineId": "id" as text
        NameRole,                  // "name"
        RegionRole,                // "region": the service's display group text, may be empty
        GroupRole,                 // "group": the group of the lines page
        SubtitleRole,              // "subtitle": "desc" when not empty, else "region"
        EndpointRole,              // "endpoint"
        LatencyRole,               // "latency": mean echo time in ms, undefined when none
        ThroughputRole,            // "throughput": Mbit/s of the probe, undefined when none
        UnreachableRole,           // "unreachable": measured, and no echo came back
        CurrentRole,               // "current": the first line whose id is the current line's
        FastestRole,               // "fastest": the first visible line the automatic choice names
        VisibleRole,               // "visible"
        MeasuringRole,             // "measuring": a measurement runs and its echo has not come yet
        LastRole = MeasuringRole,  // the models over this one number their own roles after it
    };
    Q_ENUM(Role)

    explicit LineModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return roles(); }
    static QHash<int, QByteArray> roles();
    int count() const { return static_cast<int>(lines_.size()); }

    const NodeList& lines() const { return lines_; }
    // The row of the current line and of the automatic choice's line; -1 when none.
    int currentRow() const { return currentRow_; }
    int fastestRow() const { return fastestRow_; }
    std::optional<double> latencyAt(int row) const { return rows_[static_cast<size_t>(row)].latency; }
    std::optional<double> throughputAt(int row) const { return rows_[static_cast<size_t>(row)].throughput; }
    bool unreachableAt(int row) const { return rows_[static_cast<size_t>(row)].unreachable; }
    const QString& groupAt(int row) const { return groups_[static_cast<size_t>(row)]; }

    // Each returns whether anything changed.
    bool setLines(const NodeList& lines);
    bool setMeasurements(const PingMap& pings, const ProbeMap& probes);
    // The endpoints whose echo a running measurement still waits for.
    bool setPending(const QSet<QString>& endpoints);
    bool setCurrent(const std::optional<QString>& id);
    bool setFastest(const std::optional<QString>& id);

  signals:
    void countChanged();

  private:
    struct Row {
        std::optional<double> latency;
        std::optional<double> throughput;
        bool unreachable = false;
        bool measuring = false;
        friend bool operator==(const Row&, const Row&) = default;
    };
    Row measure(const NodeRecord& line) const;
    // Every row measured again; the rows that changed announce `roles`.
    bool remeasure(const QList<int>& roles);
    int rowOf(const std::optional<QString>& id, bool visibleOnly) const;
    void moveMark(int& mark, int row, int role);
    void emitChanged(const std::vector<bool>& changed, const QList<int>& roles);

    NodeList lines_;
    std::vector<Row> rows_;
    std::vector<QString> groups_;
    PingMap pings_;
    ProbeMap probes_;
    QSet<QString> pending_;
    std::optional<QString> currentId_;
    std::optional<QString> fastestId_;
    int currentRow_ = -1;
    int fastestRow_ = -1;
};

} // namespace kes
