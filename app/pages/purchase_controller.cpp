#include "app/pages/purchase_controller.h"

#include "app/services/api.h"
#include "app/services/clipboard.h"
#include "app/services/net/reply.h"
#include "app/services/url_opener.h"
#include "app/shell/shell_state.h"
#include "app/timing.h"

#include <QCoroSignal>
#include <exception>

namespace kes {

namespace {
const QString kOrderFailed = QStringLiteral("下单失败");
const QString kNetworkTrouble = QStringLiteral("网络异常，请稍后再试");
const QString kPaid = QStringLiteral("支付成功，会员已开通");
const QString kNotOpened = QStringLiteral("无法打开收银台，请复制地址后付款");
} // namespace

PurchaseController::PurchaseController(QObject* parent) : PageController(parent) {
    pollTimer_.setInterval(time::scaled(timing::kOrderPoll));
    connect(&pollTimer_, &QTimer::timeout, this, &PurchaseController::tick);
    loadPlans(this);
}

PurchaseController::~PurchaseController() = default;

bool PurchaseController::member() const {
    return user().member;
}

QString PurchaseController::memberTitle() const {
    return memberTitleOf(user());
}

QString PurchaseController::memberDetail() const {
    return memberDetailOf(user());
}

QString PurchaseController::memberTitleOf(const UserRecord& u) {
    return u.member ? QStringLiteral("当前：") + u.planName : QStringLiteral("当前未开通会员");
}

QString PurchaseController::memberDetailOf(const UserRecord& u) {
    if (!u.member)
        return QStringLiteral("开通后解锁全部高速线路，不限流量");
    return QStringLiteral("有效期至 ") + u.expiryDate + QStringLiteral("（剩余 ") + QString::number(u.daysLeft) +
           QStringLiteral(" 天）");
}

void PurchaseController::setEffects(Effects effects) {
    effects_ = std::move(effects);
}

QString PurchaseController::payText() const {
    const Plan& p = currentPlan();
    return QStringLiteral("立即开通 · ") + p.name + QStringLiteral(" ¥") + plans::money(p.amount);
}

QString PurchaseController::waitingText() const {
    return cashierAddress_.isEmpty() ? QStringLiteral("已打开收银台，付款后自动开通…")
                                     : QStringLiteral("等待付款，付款后自动开通…");
}

int PurchaseController::gridColumns(double width) {
    return width > 430 ? 3 : 2;
}

double PurchaseController::cardWidth(double width) {
    const int columns = gridColumns(width);
    return (width - (columns - 1) * 10.0) / columns;
}

void PurchaseController::select(const QString& planId) {
    for (const Plan& p : plans_.plans())
        if (p.id == planId) {
            plans_.set(plans_.plans(), planId);
            emit changed();
            return;
        }
}

QCoro::Task<void> PurchaseController::plansLoaded() {
    if (loading_)
        co_await qCoro(this, &PurchaseController::loaded);
}

QCoro::Task<void> PurchaseController::loadPlans(QPointer<PurchaseController> self) {
    const std::optional<QJsonArray> entries = co_await Api::plans();
    if (!self)
        co_return;
    // An unusable or empty list keeps the built-in plans; either way loading ends here.
    const std::optional<QList<Plan>> offered = entries ? plans::fromService(*entries) : std::nullopt;
    if (offered && !offered->isEmpty())
        self->plans_.set(*offered, plans::selectionAfterLoad(*offered, self->plans_.selectedId()));
    self->loading_ = false;
    emit self->changed();
    emit self->loaded();
}

void PurchaseController::pay() {
    if (paying_)
        return;
    paying_ = true;
    emit changed();
    placeOrder(this, plans_.selectedId());
}

QCoro::Task<void> PurchaseController::placeOrder(QPointer<PurchaseController> self, QString planId) {
    try {
        const QJsonObject answer = co_await Api::subscribe(planId);
        if (!self)
            co_return;
        const QString trade = reply::textOf(answer.value(QLatin1String("out_trade_no")));
        if (!reply::isOk(answer) || trade.isEmpty()) {
            // An accepted order without a number could never be asked about: it failed.
            const QString error = reply::isOk(answer) ? QString() : reply::textOf(answer.value(QLatin1String("error")));
            self->paying_ = false;
            emit self->changed();
            self->toast(error.isEmpty() ? kOrderFailed : error);
            co_return;
        }
        self->orderNumber_ = trade;
        const QJsonValue payUrl = answer.value(QLatin1String("payurl"));
        const QString url = reply::textOf(payUrl);
        const bool opened = !payUrl.isUndefined() && UrlOpener::open(url);
        self->paying_ = false;
        // Saying that the cashier is open and polling for minutes would mislead when nothing
        // opened: the user gets the address and decides. Without an address there is nothing
        // to show, and the order is polled as it was placed.
        self->cashierAddress_ = opened ? QString() : url.trimmed();
        self->choosing_ = !self->cashierAddress_.isEmpty();
        self->waiting_ = !self->choosing_;
        if (self->waiting_)
            self->startPolling();
        emit self->changed();
        if (self->choosing_)
            self->toast(kNotOpened);
        emit self->ordered(trade, url, opened);
    } catch (const std::exception&) {
        if (!self)
            co_return;
        self->paying_ = false;
        emit self->changed();
        self->toast(kNetworkTrouble);
    }
}

void PurchaseController::startPolling() {
    ++wait_;
    pollCount_ = 0;
    pollTimer_.start();
}

void PurchaseController::stopPolling() {
    ++wait_;
    pollTimer_.stop();
}

void PurchaseController::cancel() {
    if (!waiting_ && !choosing_)
        return;
    stopPolling();
    waiting_ = false;
    choosing_ = false;
    emit changed();
}

void PurchaseController::keepWaiting() {
    if (!choosing_)
        return;
    choosing_ = false;
    waiting_ = true;
    startPolling();
    emit changed();
}

void PurchaseController::copyCashierAddress() {
    if (!cashierAddress_.isEmpty() && Clipboard::setText(cashierAddress_))
        toast(QStringLiteral("收银台地址已复制"));
}

void PurchaseController::tick() {
    if (!orderNumber_) {
        stopPolling();
        return;
    }
    ++pollCount_;
    if (pollCount_ > timing::kOrderPollMaxTicks) {
        stopPolling();
        waiting_ = false;
        emit changed();
        emit gaveUp();
        return;
    }
    emit polled(pollCount_);
    queryOrder(this, *orderNumber_, wait_);
}

QCoro::Task<void> PurchaseController::queryOrder(QPointer<PurchaseController> self, QString tradeNo,
                                                 quint64 wait) {
    QJsonObject answer;
    try {
        answer = co_await Api::orderStatus(tradeNo);
    } catch (const std::exception&) {
        co_return; // the next tick asks again
    }
    if (!self || wait != self->wait_ || !self->waiting_)
        co_return;
    if (!reply::isOk(answer) || answer.value(QLatin1String("paid")) != QJsonValue(true))
        co_return;
    self->stopPolling();
    self->waiting_ = false;
    emit self->changed();
    self->toast(kPaid);
    self->refresh();
    emit self->paid();
}

bool PurchaseController::shown() const {
    return effects_ || PageController::shown();
}

void PurchaseController::toast(const QString& text) {
    if (effects_) {
        if (effects_->toast)
            effects_->toast(text);
    } else {
        PageController::toast(text);
    }
}

void PurchaseController::refresh() {
    if (effects_) {
        if (effects_->refresh)
            effects_->refresh();
    } else if (shown()) {
        shell()->refresh();
    }
}

} // namespace kes
