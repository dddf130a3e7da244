#include "devservice/dispatcher.h"

#include "devservice/pages.h"

#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace kes::dev {

namespace {

QJsonObject jsonBody(const HttpRequest& r, bool* ok) {
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(r.body.isEmpty() ? QByteArray("{}") : r.body, &err);
    *ok = err.error == QJsonParseError::NoError && doc.isObject();
    return doc.object();
}

HttpResponse controlError(const QString& message, int status = 400) {
    return HttpResponse::json(QJsonObject{{"ok", false}, {"error", message}}, status);
}

bool isControl(const HttpRequest& r) {
    return r.path.startsWith("/_dev/") && !r.path.startsWith("/_dev/tunnel/");
}

} // namespace

void ServiceContext::installPackageFaults() {
    for (const Package& p : state.packages()) {
        if (p.fault.isEmpty())
            continue;
        QJsonObject desc = p.fault;
        desc["path"] = "/updates/" + p.file;
        QString error;
        if (auto f = FaultTable::parse(desc, &error))
            faults.add(*f);
    }
}

void Dispatcher::handle(const HttpRequest& request, HttpConnection* connection) {
    if (isControl(request)) {
        connection->respond(control(request));
        return;
    }
    c.log.add(request);
    const std::optional<Fault> fault = c.faults.take(request);
    HttpRequest routed = request;
    if (fault && fault->mode == "ignore_range")
        routed.headers.removeIf([](const auto& h) { return h.first == "range"; });

    QPointer<HttpConnection> target(connection);
    auto answer = [this, target, routed, fault] {
        if (!target)
            return;
        if (fault && fault->mode == "cut") {
            target->cut();
            return;
        }
        RoutedAnswer a = route(routed);
        auto send = [target, routed, fault, a]() mutable {
            if (!target)
                return;
            if (fault)
                applyFault(*fault, routed, a.response, a.shape);
            target->respond(std::move(a.response), a.shape);
        };
        if (a.delayMs > 0)
            QTimer::singleShot(a.delayMs, target, send);
        else
            send();
    };
    if (fault && fault->delayMs > 0)
        QTimer::singleShot(fault->delayMs, connection, answer);
    else
        answer();
}

RoutedAnswer Dispatcher::route(const HttpRequest& r) {
    RoutedAnswer a;
    const QString& p = r.path;
    if (p.startsWith("/api/") || p == "/api")
        a.response = m_api.handle(r);
    else if (p == "/_pub/ip")
        a.response = HttpResponse::json(QJsonObject{{"ip", ApiRoutes::exitAddress(c, r.peer)}});
    else if (p == "/_pub/generate_204")
        a.response = HttpResponse::empty(204);
    else if (p.startsWith("/_dev/tunnel/")) {
        bool ok = false;
        const QJsonObject body = jsonBody(r, &ok);
        const QString id = p.mid(QStringLiteral("/_dev/tunnel/").size());
        if (r.method != "POST" || !ok || !body.value("up").isBool())
            a.response = controlError("POST {\"up\": true|false}");
        else if (!c.state.node(id))
            a.response = controlError("no node " + id, 404);
        else {
            c.state.setTunnel(id, body.value("up").toBool());
            a.response = HttpResponse::json(QJsonObject{{"ok", true}, {"tunnels", c.state.tunnels()}});
        }
    } else if (p.startsWith("/downloads/"))
        a.response = downloads(c, r);
    else if (p.startsWith("/updates/"))
        a.response = updates(c, r);
    else if (p.startsWith("/probe/"))
        a = probe(r);
    else if (p.startsWith("/pay/"))
        a.response = cashierPage(c, r);
    else if (p == "/")
        a.response = homePage();
    else if (p == "/terms")
        a.response = termsPage();
    else
        a.response = HttpResponse::text("not found\n", 404);
    return a;
}

HttpResponse Dispatcher::control(const HttpRequest& r) {
    const QString& p = r.path;
    bool ok = false;
    const QJsonObject body = jsonBody(r, &ok);
    if (r.method == "POST" && !ok)
        return controlError("the body must be a JSON object");

    if (p == "/_dev/fault" && r.method == "POST") {
        QString error;
        const auto fault = FaultTable::parse(body, &error);
        if (!fault)
            return controlError(error);
        c.faults.add(*fault);
        return HttpResponse::json(QJsonObject{{"ok", true}});
    }
    if (p == "/_dev/reset" && r.method == "POST") {
        c.faults.clear();
        c.log.clear();
        if (body.value("state").toBool()) {
            QString error;
            c.state.load(c.seed, &error);
            c.clientKeys.clear();
            c.clientAddresses.clear();
            c.nodeKeys.clear();
            c.packageDigests.clear();
        }
        c.installPackageFaults();
        return HttpResponse::json(QJsonObject{{"ok", true}});
    }
    if (p == "/_dev/requests" && r.method == "GET")
        return HttpResponse::json(QJsonObject{
            {"ok", true}, {"requests", c.log.entries(r.query.queryItemValue("path", QUrl::FullyDecoded))}});
    if (p == "/_dev/faults" && r.method == "GET")
        return HttpResponse::json(QJsonObject{{"ok", true}, {"faults", c.faults.describe()}});
    if (p == "/_dev/state" && r.method == "GET")
        return HttpResponse::json(QJsonObject{{"ok", true},
                                              {"tunnels", c.state.tunnels()},
                                              {"nodes", c.state.nodes()},
                                              {"version", c.state.version()},
                                              {"sessions", c.state.sessionCount()},
                                              {"now", c.state.now()}});
    if (p == "/_dev/clock" && r.method == "POST") {
        const QJsonValue advance = body.value("advance_s");
        if (!advance.isDouble() || advance.toDouble() < 0 || advance.toDouble() > 1e10)
            return controlError("advance_s must be a number of seconds, 0 or more");
        c.state.advanceClock(static_cast<qint64>(advance.toDouble()));
        return HttpResponse::json(QJsonObject{{"ok", true}, {"now", c.state.now()}});
    }
    if (p == "/_dev/state" && r.method == "POST") {
        QString error;
        if (!c.state.patch(body, &error))
            return controlError(error);
        if (body.contains("version") || body.contains("packages")) {
            c.packageDigests.clear();
            c.installPackageFaults();
        }
        return HttpResponse::json(QJsonObject{{"ok", true}});
    }
    return controlError("unknown control " + QString::fromLatin1(r.method) + " " + p, 404);
}

} // namespace kes::dev
