#include "devservice/http_request_parser.h"

#include <QUrl>

namespace kes::dev {

namespace {
RequestParse refuse(int status, const QByteArray& text) {
    RequestParse r;
    r.kind = RequestParse::Kind::Refused;
    r.status = status;
    r.text = text;
    return r;
}
} // namespace

RequestParse parseRequest(const QByteArray& buffer, qint64 maxHeaderBytes, qint64 maxBodyBytes) {
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        if (buffer.size() > maxHeaderBytes)
            return refuse(431, "request header too large\n");
        return {};
    }
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    if (start.size() != 3 || !start[2].startsWith("HTTP/1.") || !start[1].startsWith('/'))
        return refuse(400, "bad request line\n");
    RequestParse parse;
    HttpRequest& r = parse.request;
    r.method = start[0];
    r.target = start[1];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return refuse(400, "bad header line\n");
        r.headers.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
    }
    if (r.hasHeader("transfer-encoding"))
        return refuse(411, "send a Content-Length\n");
    bool ok = true;
    const QByteArray lengthText = r.header("content-length");
    const qint64 length = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&ok);
    if (!ok || length < 0 || length > maxBodyBytes)
        return refuse(413, "body too large\n");
    if (buffer.size() < end + 4 + length)
        return {};
    r.body = buffer.mid(end + 4, length);
    parse.consumed = end + 4 + length;

    const qsizetype q = r.target.indexOf('?');
    r.rawPath = q < 0 ? r.target : r.target.left(q);
    r.path = QUrl::fromPercentEncoding(r.rawPath);
    if (q >= 0)
        r.query = QUrlQuery(QString::fromUtf8(r.target.mid(q + 1)));
    const QByteArray connection = r.header("connection").toLower();
    parse.keepAlive =
        start[2] == "HTTP/1.1" ? !connection.contains("close") : connection.contains("keep-alive");
    parse.kind = RequestParse::Kind::Request;
    return parse;
}

} // namespace kes::dev
