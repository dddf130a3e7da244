#include "tools/kesctl/command.h"
#include "tools/kesctl/output.h"

#include "app/pages/purchase_controller.h"
#include "app/services/url_opener.h"

#include <QCoroTimer>
#include <QTimer>
#include <csignal>

namespace kesctl {

namespace {
volatile std::sig_atomic_t interrupted = 0;
extern "C" void onBuyInterrupt(int) {
    interrupted = 1;
}

QCoro::Task<int> run(Context& c) {
    const QString cmd = QStringLiteral("buy");
    kes::PurchaseController page;
    QString lastToast; // why an order that was not placed failed
    page.setEffects({[&](const QString& text) {
                         lastToast = text;
                         printLine(cmd, {{QStringLiteral("toast"), text}});
                     },
                     {}});
    co_await page.plansLoaded();
    page.select(c.args[0]);
    if (page.selectedId() != c.args[0]) {
        printFailure(cmd, QStringLiteral("no such plan: ") + c.args[0]);
        co_return kUsage;
    }
    // Here the cashier is not opened: its address is printed for the person at the terminal.
    kes::UrlOpener::setHandler([](const QUrl&) {});
    QString outcome;
    QObject::connect(&page, &kes::PurchaseController::ordered, &page,
                     [&](const QString& trade, const QString& url, bool openable) {
                         printLine(cmd, {{QStringLiteral("out_trade_no"), trade},
                                         {QStringLiteral("payurl"), url},
                                         {QStringLiteral("openable"), openable}});
                         // The address is printed: the person at the terminal opens it, and
                         // the order is waited for as when the cashier opened.
                         page.keepWaiting();
                     });
    QObject::connect(&page, &kes::PurchaseController::polled, &page, [&](int count) {
        printLine(cmd, {{QStringLiteral("poll"), count}});
    });
    QObject::connect(&page, &kes::PurchaseController::paid, &page, [&] { outcome = QStringLiteral("paid"); });
    QObject::connect(&page, &kes::PurchaseController::gaveUp, &page,
                     [&] { outcome = QStringLiteral("given up"); });
    interrupted = 0;
    std::signal(SIGINT, onBuyInterrupt);
    std::signal(SIGTERM, onBuyInterrupt);

    page.pay();
    while (outcome.isEmpty()) {
        QTimer tick;
        tick.setSingleShot(true);
        tick.start(50);
        co_await tick;
        if (interrupted) {
            page.cancel();
            outcome = QStringLiteral("interrupted");
        } else if (!page.paying() && !page.waiting() && outcome.isEmpty()) {
            outcome = QStringLiteral("failed"); // the order was not placed (its toast said why)
        }
    }
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    kes::UrlOpener::setHandler({});
    const bool paid = outcome == QLatin1String("paid");
    QJsonObject last{{QStringLiteral("ok"), paid}, {QStringLiteral("end"), outcome}};
    if (outcome == QLatin1String("failed"))
        last.insert(QStringLiteral("error"),
                    lastToast.isEmpty() ? QStringLiteral("the order was not placed") : lastToast);
    printLine(cmd, last);
    co_return paid ? kOk : kFailed;
}
} // namespace

Command cmd_buy() {
    return {"buy", "<plan id>",
            "place an order, print the cashier URL, then poll it as the purchase page does until paid, "
            "given up or interrupted",
            &run};
}

} // namespace kesctl
