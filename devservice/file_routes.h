#pragma once
// Bodies by the byte: component downloads from a folder, generated update packages and the
// probe resources of the line measurement. All of them answer Range requests.
#include "devservice/http_types.h"
#include "devservice/service_context.h"

namespace kes::dev {

struct RoutedAnswer {
    HttpResponse response;
    StreamShape shape;
    int delayMs = 0; // before the response head
};

// A whole body or, for a single "Range: bytes=" range, a 206 slice; 416 for a range past the end.
HttpResponse serveBody(const HttpRequest& request, std::shared_ptr<BodySource> source,
                       const QByteArray& type);

// A name that stays inside its folder: no separators, no leading dot, nothing odd.
bool isPlainFileName(const QString& name);

HttpResponse downloads(const ServiceContext& c, const HttpRequest& request);
HttpResponse updates(const ServiceContext& c, const HttpRequest& request);
// /probe/<bytes>?rate=<bytes/s>&pause_ms=<ms>&first_byte_ms=<ms>&status=<code>&no_length=1
RoutedAnswer probe(const HttpRequest& request);

} // namespace kes::dev
