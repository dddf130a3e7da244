#pragma once
// The recent requests as the service saw them, for tests that assert headers, bodies and that
// no request was made. Passwords in JSON bodies are replaced; everything else is kept as sent.
#include "devservice/http_types.h"

#include <QJsonArray>
#include <QList>

namespace kes::dev {

class RequestLog {
  public:
    void add(const HttpRequest& request);
    void clear() { m_entries.clear(); }
    // All entries, or those whose path equals `path` (a prefix when it ends with '*').
    QJsonArray entries(const QString& path = {}) const;

    static constexpr qsizetype capacity = 2000;

  private:
    QList<QJsonObject> m_entries;
    qint64 m_sequence = 0;
};

} // namespace kes::dev
