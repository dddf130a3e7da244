#pragma once
// Takes every request: records it, looks up an injected fault, waits out its delay, routes the
// request and shapes the answer as the fault says. Paths under /_dev/ (but the tunnel reports)
// are the control endpoint: never recorded, never faulted.
#include "devservice/api_routes.h"
#include "devservice/file_routes.h"
#include "devservice/http_connection.h"
#include "devservice/service_context.h"

namespace kes::dev {

class Dispatcher {
  public:
    explicit Dispatcher(ServiceContext& context) : c(context), m_api(context) {}
    void handle(const HttpRequest& request, HttpConnection* connection);

  private:
    RoutedAnswer route(const HttpRequest& request);
    HttpResponse control(const HttpRequest& request);

    ServiceContext& c;
    ApiRoutes m_api;
};

} // namespace kes::dev
