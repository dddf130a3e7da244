#include "devservice/file_routes.h"

#include "devservice/zip_package_body.h"

#include "devservice/body_sources.h"

#include <QDir>
#include <QFileInfo>

namespace kes::dev {

namespace {

HttpResponse notFound() {
    return HttpResponse::text("not found\n", 404);
}

struct Range {
    qint64 first = 0, last = 0;
};

// Parses one "bytes=a-b" / "bytes=a-" / "bytes=-n" range against `size`. Gives false for a
// form we do not serve as a range (the whole body then goes out); sets `unsatisfiable`.
bool parseRange(const QByteArray& header, qint64 size, Range* out, bool* unsatisfiable) {
    *unsatisfiable = false;
    if (!header.startsWith("bytes="))
        return false;
    const QByteArray range = header.mid(6).trimmed();
    if (range.contains(','))
        return false; // several ranges: answer with the whole body
    const qsizetype dash = range.indexOf('-');
    if (dash < 0)
        return false;
    const QByteArray a = range.left(dash).trimmed(), b = range.mid(dash + 1).trimmed();
    bool okA = true, okB = true;
    if (a.isEmpty()) {
        const qint64 n = b.toLongLong(&okB);
        if (!okB || n <= 0) {
            *unsatisfiable = okB;
            return false;
        }
        out->first = qMax<qint64>(0, size - n);
        out->last = size - 1;
    } else {
        out->first = a.toLongLong(&okA);
        out->last = b.isEmpty() ? out->first : b.toLongLong(&okB);
        if (!okA || !okB || out->first < 0 || out->last < out->first)
            return false;
        if (out->first >= size) {
            *unsatisfiable = true;
            return false;
        }
        out->last = b.isEmpty() ? size - 1 : qMin(out->last, size - 1);
    }
    if (out->first >= size) {
        *unsatisfiable = true;
        return false;
    }
    return true;
}

} // namespace

HttpResponse serveBody(const HttpRequest& request, std::shared_ptr<BodySource> source,
                       const QByteArray& type) {
    const qint64 size = source->size();
    HttpResponse r;
    r.setHeader("Content-Type", type);
    r.setHeader("Accept-Ranges", "bytes");
    r.headOnly = request.method == "HEAD";
    Range range;
    bool unsatisfiable = false;
    const QByteArray header = request.header("range");
    if (!header.isEmpty() && parseRange(header, size, &range, &unsatisfiable)) {
        r.status = 206;
        r.setHeader("Content-Range", "bytes " + QByteArray::number(range.first) + '-' +
                                         QByteArray::number(range.last) + '/' + QByteArray::number(size));
        r.offset = range.first;
        r.length = range.last - range.first + 1;
    } else if (unsatisfiable) {
        HttpResponse refused = HttpResponse::empty(416);
        refused.setHeader("Content-Range", "bytes */" + QByteArray::number(size));
        return refused;
    } else {
        r.offset = 0;
        r.length = size;
    }
    r.source = std::move(source);
    return r;
}

bool isPlainFileName(const QString& name) {
    if (name.isEmpty() || name.size() > 200 || name.startsWith(u'.'))
        return false;
    for (const QChar ch : name)
        if (ch == u'/' || ch == u'\\' || ch == u':' || ch.unicode() < 0x20 || ch == u'\x7f')
            return false;
    return true;
}

HttpResponse downloads(const ServiceContext& c, const HttpRequest& request) {
    if (request.method != "GET" && request.method != "HEAD")
        return HttpResponse::text("method not allowed\n", 405);
    const QString name = request.path.mid(QStringLiteral("/downloads/").size());
    if (!isPlainFileName(name))
        return HttpResponse::text("bad file name\n", 400);
    if (c.downloadsDir.isEmpty())
        return notFound();
    const QDir dir(c.downloadsDir);
    const QFileInfo info(dir.filePath(name));
    // the file must really sit in the folder (a symbolic link out of it does not count)
    if (!info.exists() || !info.isFile() || info.isSymLink() ||
        QFileInfo(info.canonicalPath()).canonicalFilePath() !=
            QFileInfo(dir.canonicalPath()).canonicalFilePath())
        return notFound();
    auto body = std::make_shared<FileBody>(info.filePath());
    if (!body->isOpen())
        return HttpResponse::text("cannot read\n", 500);
    return serveBody(request, body, "application/octet-stream");
}

HttpResponse updates(const ServiceContext& c, const HttpRequest& request) {
    if (request.method != "GET" && request.method != "HEAD")
        return HttpResponse::text("method not allowed\n", 405);
    const QString name = request.path.mid(QStringLiteral("/updates/").size());
    const Package* p = isPlainFileName(name) ? c.state.package(name) : nullptr;
    if (!p)
        return notFound();
    const QByteArray type = name.endsWith(".zip") ? "application/zip" : "application/octet-stream";
    HttpResponse r = serveBody(request, packageBody(p->file, p->seed, p->size), type);
    r.announceLength = !p->noLength;
    return r;
}

RoutedAnswer probe(const HttpRequest& request) {
    RoutedAnswer a;
    bool ok = false;
    const qint64 bytes = request.path.mid(QStringLiteral("/probe/").size()).toLongLong(&ok);
    constexpr qint64 kMax = qint64(2) * 1024 * 1024 * 1024;
    if (!ok || bytes < 0 || bytes > kMax) {
        a.response = HttpResponse::text("probe size in bytes, at most 2 GiB\n", 400);
        return a;
    }
    const auto q = [&](const char* key) { return request.query.queryItemValue(key).toLongLong(); };
    a.response = serveBody(request, std::make_shared<GeneratedBody>(42, bytes), "application/octet-stream");
    a.response.setHeader("Cache-Control", "no-store");
    if (const qint64 status = q("status"); status >= 200 && status <= 599 && status != a.response.status) {
        a.response.status = static_cast<int>(status);
        if (status == 304 || status == 204) {
            a.response.source.reset();
            a.response.body.clear();
        } else if (status == 206 && a.response.header("Content-Range").isEmpty()) {
            a.response.setHeader("Content-Range", "bytes 0-" +
                                                      QByteArray::number(qMax<qint64>(0, bytes - 1)) + '/' +
                                                      QByteArray::number(bytes));
        }
    }
    if (request.query.queryItemValue("no_length") == "1")
        a.response.announceLength = false;
    a.shape.rateBytesPerSecond = q("rate");
    a.shape.pauseAfterFirstByteMs = static_cast<int>(q("pause_ms"));
    a.delayMs = static_cast<int>(q("first_byte_ms"));
    return a;
}

} // namespace kes::dev
