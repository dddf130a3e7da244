#pragma once
// The service's web pages: the cashier a browser pays an order on, the home page and the terms.
#include "devservice/http_types.h"
#include "devservice/service_context.h"

namespace kes::dev {

HttpResponse cashierPage(ServiceContext& c, const HttpRequest& request);
HttpResponse homePage();
HttpResponse termsPage();

} // namespace kes::dev
