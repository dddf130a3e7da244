#include "devservice/http_types.h"

#include <QJsonDocument>

namespace kes::dev {

QByteArray HttpRequest::header(QByteArrayView lowerName) const {
    for (const auto& h : headers)
        if (h.first == lowerName)
            return h.second;
    return {};
}

bool HttpRequest::hasHeader(QByteArrayView lowerName) const {
    for (const auto& h : headers)
        if (h.first == lowerName)
            return true;
    return false;
}

void HttpResponse::setHeader(const QByteArray& name, const QByteArray& value) {
    for (auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            h.second = value;
            return;
        }
    headers.append({name, value});
}

QByteArray HttpResponse::header(QByteArrayView name) const {
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

HttpResponse HttpResponse::json(const QJsonObject& object, int status) {
    return text(QJsonDocument(object).toJson(QJsonDocument::Compact), status,
                "application/json; charset=utf-8");
}

HttpResponse HttpResponse::text(const QByteArray& text, int status, const QByteArray& type) {
    HttpResponse r;
    r.status = status;
    r.body = text;
    r.setHeader("Content-Type", type);
    return r;
}

HttpResponse HttpResponse::html(const QString& html, int status) {
    return text(html.toUtf8(), status, "text/html; charset=utf-8");
}

HttpResponse HttpResponse::empty(int status) {
    HttpResponse r;
    r.status = status;
    return r;
}

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 416:
        return "Range Not Satisfiable";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "Status";
    }
}

} // namespace kes::dev
