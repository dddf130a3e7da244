#pragma once
// Faults injected per path through the control endpoint: a delay, another status or body, a
// cut or truncated connection, a body that is not JSON, Range ignored or refused, a body cut or
// stalled at N bytes, a throttled body, a body sent without its length. A fault applies to the next `times`
// requests (all when not given) until the next reset.
#include "devservice/http_types.h"

#include <QJsonObject>
#include <QList>
#include <optional>

namespace kes::dev {

struct Fault {
    QString path;      // exact path, or a prefix when it ends with '*'
    QByteArray method; // empty: any method
    int delayMs = 0;
    int status = 0; // 0: the handler's status
    std::optional<QByteArray> body;
    QByteArray contentType;
    QByteArray location; // a Location header, for redirects
    QString mode;        // "", cut, truncate, nonjson, ignore_range, range_416, cut_at, stall_at, no_length
    qint64 cutAt = -1;   // cut_at / stall_at: a byte position in the whole resource (a 206 counts from 0)
    qint64 rateBytesPerSecond = 0;
    int pauseAfterFirstByteMs = 0;
    int times = -1; // -1: until reset

    bool matches(const HttpRequest& request) const;
};

class FaultTable {
  public:
    // Parses a control request; on failure gives the reason in `error`.
    static std::optional<Fault> parse(const QJsonObject& desc, QString* error);

    void add(Fault fault);
    void clear() { m_faults.clear(); }
    // The newest fault that matches, its remaining count taken down by one.
    std::optional<Fault> take(const HttpRequest& request);
    QJsonArray describe() const;

    static const QStringList& modes();

  private:
    QList<Fault> m_faults;
};

// Applies a fault's status, body and stream shape to the handler's response.
void applyFault(const Fault& fault, const HttpRequest& request, HttpResponse& response, StreamShape& shape);

} // namespace kes::dev
