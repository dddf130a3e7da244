#include "devservice/pages.h"

#include <QUrl>

namespace kes::dev {

namespace {

QString page(const QString& title, const QString& content) {
    return "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>" +
           title.toHtmlEscaped() +
           "</title><style>body{font-family:sans-serif;background:#F4F7FD;color:#1B2333;margin:0}"
           "main{max-width:420px;margin:48px auto;background:#fff;border-radius:14px;padding:28px;"
           "box-shadow:0 6px 20px rgba(43,107,243,.12)}h1{font-size:20px;margin:0 0 16px}"
           ".amount{font-size:32px;font-weight:700;color:#2B6BF3}button{width:100%;height:44px;border:0;"
           "border-radius:10px;background:#2B6BF3;color:#fff;font-size:16px;cursor:pointer}"
           ".muted{color:#8A94A6;font-size:13px}</style></head><body><main>" +
           content + "</main></body></html>";
}

QString money(double amount) {
    QString s = QString::number(amount, 'f', 2);
    if (s.endsWith(".00"))
        s.chop(3);
    return s;
}

} // namespace

HttpResponse cashierPage(ServiceContext& c, const HttpRequest& request) {
    const QString trade = request.path.mid(QStringLiteral("/pay/").size());
    Order* o = c.state.order(trade);
    if (!o)
        return HttpResponse::html(
            page("订单不存在", "<h1>订单不存在</h1><p class=\"muted\">请回到客户端重新下单。</p>"), 404);
    const auto plan = c.state.plan(o->planId);
    const QString name = plan ? plan->value("name").toString(o->planId) : o->planId;
    const double amount = plan ? plan->value("amount").toDouble() : 0.0;
    if (request.method == "POST")
        c.state.pay(trade);
    else if (request.method != "GET" && request.method != "HEAD")
        return HttpResponse::text("method not allowed\n", 405);
    const QString head = "<h1>红隼加速器 · 收银台</h1><p>" + name.toHtmlEscaped() +
                         "</p><p class=\"amount\">¥" + money(amount) + "</p><p class=\"muted\">订单号 " +
                         trade.toHtmlEscaped() + "</p>";
    if (o->paid)
        return HttpResponse::html(
            page("支付成功",
                 head + "<p><strong id=\"paid\">支付成功</strong>，请回到客户端，会员将自动开通。</p>"));
    const QString action = "/pay/" + QString::fromLatin1(QUrl::toPercentEncoding(trade));
    return HttpResponse::html(
        page("收银台", head + "<form method=\"post\" action=\"" + action +
                           "\"><button id=\"pay\" type=\"submit\">确认支付</button></form>"
                           "<p class=\"muted\">支持微信 / 支付宝（开发环境模拟支付）</p>"));
}

HttpResponse homePage() {
    return HttpResponse::html(page("红隼加速器", "<h1>红隼加速器</h1><p>高速、稳定的网络加速服务。</p>"
                                                 "<p class=\"muted\">开发环境</p>"));
}

HttpResponse termsPage() {
    return HttpResponse::html(page("用户协议与隐私政策",
                                   "<h1>用户协议与隐私政策</h1><p>使用本服务即表示您同意遵守当地法律法规。"
                                   "我们仅收集提供服务所必需的信息，不记录您的访问内容。</p>"));
}

} // namespace kes::dev
