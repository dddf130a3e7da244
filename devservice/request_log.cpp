#include "devservice/request_log.h"

#include <QDateTime>
#include <QJsonDocument>

namespace kes::dev {

namespace {
void redact(QJsonObject& o) {
    for (auto it = o.begin(); it != o.end(); ++it)
        if (it.key().contains("password", Qt::CaseInsensitive) && it.value().isString())
            it.value() = QStringLiteral("<redacted>");
}
} // namespace

void RequestLog::add(const HttpRequest& request) {
    QJsonObject headers;
    for (const auto& h : request.headers)
        headers.insert(QString::fromLatin1(h.first), QString::fromUtf8(h.second));
    QJsonObject e{{"seq", ++m_sequence},
                  {"method", QString::fromLatin1(request.method)},
                  {"path", request.path},
                  {"raw_path", QString::fromLatin1(request.rawPath)},
                  {"query", request.query.toString(QUrl::FullyDecoded)},
                  {"headers", headers},
                  {"peer", request.peer.toString()},
                  {"at_ms", QDateTime::currentMSecsSinceEpoch()}};
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &err);
    if (!request.body.isEmpty() && err.error == QJsonParseError::NoError && doc.isObject()) {
        QJsonObject body = doc.object();
        redact(body);
        e["json"] = body;
        e["body"] = QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));
    } else {
        e["body"] = QString::fromUtf8(request.body.left(8192));
    }
    m_entries.append(e);
    if (m_entries.size() > capacity)
        m_entries.removeFirst();
}

QJsonArray RequestLog::entries(const QString& path) const {
    QJsonArray out;
    const bool prefix = path.endsWith(u'*');
    const QString p = prefix ? path.chopped(1) : path;
    for (const QJsonObject& e : m_entries) {
        const QString ep = e.value("path").toString();
        if (path.isEmpty() || (prefix ? ep.startsWith(p) : ep == p))
            out.append(e);
    }
    return out;
}

} // namespace kes::dev
