#pragma once
// The service API under /api: sign-in, registration, the user record, nodes and their
// connect/release, logout, orders, devices, plans, version and the address echo.
#include "devservice/http_types.h"
#include "devservice/service_context.h"

namespace kes::dev {

class ApiRoutes {
  public:
    explicit ApiRoutes(ServiceContext& context) : c(context) {}
    HttpResponse handle(const HttpRequest& request);

    // The address a caller appears to come from: the up tunnel's exit for callers from
    // 127.0.0.1, the real peer address otherwise.
    static QString exitAddress(const ServiceContext& c, const QHostAddress& peer);

  private:
    HttpResponse login(const QJsonObject& body);
    HttpResponse registerAccount(const QJsonObject& body);
    HttpResponse sendCode(const QJsonObject& body);
    HttpResponse me(const Session& s);
    HttpResponse nodes();
    HttpResponse connectNode(const Session& s, const QString& id, const QJsonObject& body);
    HttpResponse disconnectNode(const QString& id);
    HttpResponse subscribe(const Session& s, const QJsonObject& body);
    HttpResponse orderStatus(const Session& s, const HttpRequest& request);
    HttpResponse devices(const Session& s);
    HttpResponse revoke(const Session& s, const QJsonObject& body);
    HttpResponse plans();
    HttpResponse version();
    QJsonObject packageInfo(const QJsonObject& desc);

    ServiceContext& c;
};

} // namespace kes::dev
