#pragma once
// The lines as typed records, read once when a node list arrives: every field the choice, the
// measurement and the pages read, taken leniently as the service sends it. The list keeps the
// service's records too, unchanged, for whatever reads the rest of them.
#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <string>
#include <string_view>

namespace kes {

struct NodeRecord {
    // What the choice reads for every node comes first, within one cache line.
    double load = 0;      // 0..1; 0 when absent or not a number
    int choiceRegion = 0; // index into NodeList::choiceRegions()
    int endpointId = -1;  // index into NodeList::endpoints() (a list's own)
    int probeId = -1;     // index into NodeList::probeUrls(); -1 without a probe URL
    bool visible = true;  // false only for the JSON value false
    QString probe;        // probe URL, empty when none
    QString endpoint;     // ping target; its first label's letters give the choice region
    QString id;           // "id" in its text form
    QString name;         // the texts: empty when absent
    QString region;       // display group text, empty when none
    QString desc;

    friend bool operator==(const NodeRecord&, const NodeRecord&) = default;
};

// Implicitly shared like the Qt containers it holds: copies are cheap, and a list that was
// changed is no longer shared with its earlier copies (which is how caches notice).
class NodeList {
  public:
    NodeList() = default;
    // Takes the objects of a list in order.
    explicit NodeList(const QList<QJsonObject>& nodes);
    // The "nodes" of a service reply; objects only.
    static NodeList fromReply(const QJsonObject& reply);

    void append(const QJsonObject& node);
    NodeList& operator<<(const QJsonObject& node) {
        append(node);
        return *this;
    }
    void clear() { *this = NodeList(); }

    qsizetype size() const { return records_.size(); }
    bool isEmpty() const { return records_.isEmpty(); }
    const NodeRecord& operator[](qsizetype i) const { return records_[i]; }
    const NodeRecord& first() const { return records_.first(); }
    auto begin() const { return records_.cbegin(); }
    auto end() const { return records_.cend(); }
    const QList<NodeRecord>& records() const { return records_; }
    const QList<QJsonObject>& json() const { return json_; }

    // The choice regions in the order the list first names them.
    const QList<QByteArray>& choiceRegions() const { return regions_; }
    // The distinct endpoints (the empty one too) and the distinct non-empty probe URLs, in the
    // order the list first names them: the ping targets and the probe URLs of a measurement,
    // and what a record's endpointId and probeId count in.
    const QStringList& endpoints() const { return endpoints_; }
    const QStringList& probeUrls() const { return probeUrls_; }
    // -1 when no line of the list is in `region`.
    int regionIndex(std::string_view region) const;

    bool isSharedWith(const NodeList& other) const { return records_.isSharedWith(other.records_); }
    // Same records in the same order (the service's objects themselves are not compared).
    bool sameRecords(const NodeList& other) const { return records_ == other.records_; }

  private:
    void reserve(qsizetype nodes);

    QList<QJsonObject> json_;
    QList<NodeRecord> records_;
    QList<QByteArray> regions_;
    QHash<QByteArray, int> regionIndex_;
    QStringList endpoints_;
    QStringList probeUrls_;
    QHash<QString, int> endpointIndex_;
    QHash<QString, int> probeIndex_;
};

// The record of one service object; its choice region and ids are not set (they belong to a list).
NodeRecord nodeRecordOf(const QJsonObject& node);

// The choice region's letters: the first label's leading letters a-z after lowering, or "other".
void choiceRegionInto(QStringView endpoint, std::string& out);

} // namespace kes
