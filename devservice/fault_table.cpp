#include "devservice/fault_table.h"

#include <QJsonArray>

namespace kes::dev {

bool Fault::matches(const HttpRequest& request) const {
    if (!method.isEmpty() && method != request.method)
        return false;
    if (path.endsWith(u'*')) {
        const QStringView prefix = QStringView(path).chopped(1);
        return request.path.startsWith(prefix) || QString::fromLatin1(request.rawPath).startsWith(prefix);
    }
    return request.path == path || QString::fromLatin1(request.rawPath) == path;
}

const QStringList& FaultTable::modes() {
    static const QStringList all{QString(),   "cut",    "truncate", "nonjson",  "ignore_range",
                                 "range_416", "cut_at", "stall_at", "no_length"};
    return all;
}

std::optional<Fault> FaultTable::parse(const QJsonObject& desc, QString* error) {
    Fault f;
    f.path = desc.value("path").toString();
    if (!f.path.startsWith(u'/')) {
        *error = "path must start with /";
        return std::nullopt;
    }
    f.method = desc.value("method").toString().toUpper().toLatin1();
    f.delayMs = desc.value("delay_ms").toInt(0);
    f.status = desc.value("status").toInt(0);
    if (desc.contains("body"))
        f.body = desc.value("body").toString().toUtf8();
    f.contentType = desc.value("content_type").toString().toLatin1();
    f.location = desc.value("location").toString().toUtf8();
    f.mode = desc.value("mode").toString();
    f.cutAt = static_cast<qint64>(desc.value("cut_at").toDouble(-1));
    f.rateBytesPerSecond = static_cast<qint64>(desc.value("rate_bps").toDouble(0));
    f.pauseAfterFirstByteMs = desc.value("pause_ms").toInt(0);
    f.times = desc.contains("times") ? desc.value("times").toInt(-1) : -1;
    if (!modes().contains(f.mode)) {
        *error = "unknown mode " + f.mode;
        return std::nullopt;
    }
    if ((f.mode == "cut_at" || f.mode == "stall_at") && f.cutAt < 0) {
        *error = "cut_at needs a byte count";
        return std::nullopt;
    }
    if (f.delayMs < 0 || (f.status != 0 && (f.status < 100 || f.status > 599)) || f.times == 0) {
        *error = "bad delay_ms, status or times";
        return std::nullopt;
    }
    return f;
}

void FaultTable::add(Fault fault) {
    m_faults.append(std::move(fault));
}

std::optional<Fault> FaultTable::take(const HttpRequest& request) {
    for (qsizetype i = m_faults.size() - 1; i >= 0; --i) {
        Fault& f = m_faults[i];
        if (!f.matches(request))
            continue;
        Fault hit = f;
        if (f.times > 0 && --f.times == 0)
            m_faults.removeAt(i);
        return hit;
    }
    return std::nullopt;
}

QJsonArray FaultTable::describe() const {
    QJsonArray out;
    for (const Fault& f : m_faults)
        out.append(QJsonObject{{"path", f.path},
                               {"mode", f.mode},
                               {"status", f.status},
                               {"delay_ms", f.delayMs},
                               {"times", f.times}});
    return out;
}

void applyFault(const Fault& fault, const HttpRequest& request, HttpResponse& response, StreamShape& shape) {
    if (fault.mode == "nonjson") {
        response.source.reset();
        response.body = "<html><head><title>502 Bad Gateway</title></head>"
                        "<body><h1>502 Bad Gateway</h1></body></html>";
        response.setHeader("Content-Type", "text/html; charset=utf-8");
    }
    if (fault.body) {
        response.source.reset();
        response.body = *fault.body;
        QByteArray type = fault.contentType;
        if (type.isEmpty()) {
            const QByteArray t = fault.body->trimmed();
            type = t.startsWith('{') || t.startsWith('[') ? "application/json; charset=utf-8"
                   : t.startsWith('<')                    ? "text/html; charset=utf-8"
                                                          : "text/plain; charset=utf-8";
        }
        response.setHeader("Content-Type", type);
    }
    if (fault.status)
        response.status = fault.status;
    if (!fault.location.isEmpty())
        response.setHeader("Location", fault.location);
    if (fault.mode == "range_416" && request.hasHeader("range")) {
        const qint64 full = response.source ? response.source->size() : response.body.size();
        response = HttpResponse::empty(416);
        response.setHeader("Content-Range", "bytes */" + QByteArray::number(full));
    }
    if (fault.mode == "no_length")
        response.announceLength = false; // the body ends when the connection closes
    if (fault.mode == "truncate")
        shape.cutAt = response.bodyLength() / 2;
    // positions within the whole resource, so a resumed (206) download stops at the same byte
    const qint64 at = qMax<qint64>(0, fault.cutAt - (response.source ? response.offset : 0));
    if (fault.mode == "cut_at")
        shape.cutAt = at;
    if (fault.mode == "stall_at")
        shape.stallAt = at;
    if (fault.rateBytesPerSecond > 0)
        shape.rateBytesPerSecond = fault.rateBytesPerSecond;
    if (fault.pauseAfterFirstByteMs > 0)
        shape.pauseAfterFirstByteMs = fault.pauseAfterFirstByteMs;
}

} // namespace kes::dev
