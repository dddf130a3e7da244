#include "tools/kesctl/command.h"
#include "tools/kesctl/output.h"

#include "app/pages/purchase_controller.h"

namespace kesctl {

namespace {
QCoro::Task<int> run(Context&) {
    const QString cmd = QStringLiteral("plans");
    // The purchase page's list: the service's when usable, else the built-in one.
    kes::PurchaseController page;
    co_await page.plansLoaded();
    for (const kes::Plan& p : page.plans()->plans())
        printLine(cmd, {{QStringLiteral("id"), p.id},
                        {QStringLiteral("name"), p.name},
                        {QStringLiteral("price"), kes::plans::money(p.amount)},
                        {QStringLiteral("per_day"), kes::plans::perDayText(p)},
                        {QStringLiteral("tag"), p.tag.value_or(QString())},
                        {QStringLiteral("selected"), p.id == page.selectedId()}});
    co_return kOk;
}
} // namespace

Command cmd_plans() {
    return {"plans", "", "the membership plans the purchase page offers, the preselected one marked", &run};
}

} // namespace kesctl
