#pragma once
// The membership purchase page: the plans (the service's when it offers a usable list, the
// built-in ones otherwise), the selection, the order, the cashier page in the browser and the
// polling of the order until it is paid, after which the frame reloads the user record.
//
// An order status answer acts only for the order being waited for, and only once: an answer
// that comes after "取消", after a newer order or after payment was seen changes nothing.
//
// A cashier address that cannot be opened here (an app's own scheme, say) is shown instead, to
// be copied; the order is polled only once the user asks to wait for it.
#include "app/pages/page_controller.h"
#include "app/pages/plan_list_model.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>

namespace kes {

// The base is named in full so that the QML type registrar finds it (the tooling then knows
// every property this type inherits).
class PurchaseController : public kes::PageController {
    Q_OBJECT
    Q_PROPERTY(kes::PlanListModel* plans READ plans CONSTANT FINAL)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY changed FINAL)
    Q_PROPERTY(bool loading READ loading NOTIFY changed FINAL)
    Q_PROPERTY(bool paying READ paying NOTIFY changed FINAL)
    Q_PROPERTY(bool waiting READ waiting NOTIFY changed FINAL)
    Q_PROPERTY(bool choosing READ choosing NOTIFY changed FINAL)
    Q_PROPERTY(QString cashierAddress READ cashierAddress NOTIFY changed FINAL)
    Q_PROPERTY(QString waitingText READ waitingText NOTIFY changed FINAL)
    Q_PROPERTY(QString payText READ payText NOTIFY changed FINAL)
    Q_PROPERTY(QString orderNumber READ orderNumber NOTIFY changed FINAL)
    Q_PROPERTY(bool member READ member NOTIFY accountChanged FINAL)
    Q_PROPERTY(QString memberTitle READ memberTitle NOTIFY accountChanged FINAL)
    Q_PROPERTY(QString memberDetail READ memberDetail NOTIFY accountChanged FINAL)

  public:
    // What the page tells the frame, and how the cashier is opened; the default is the frame's
    // toast and refresh and the system browser (UrlOpener).
    struct Effects {
        std::function<void(const QString&)> toast;
        std::function<void()> refresh;
    };

    // Starts loading the plans.
    explicit PurchaseController(QObject* parent = nullptr);
    ~PurchaseController() override;

    // Replaces the frame's toast and refresh (kesctl, tests); the shell is then not used for them.
    void setEffects(Effects effects);

    PlanListModel* plans() { return &plans_; }
    QString selectedId() const { return plans_.selectedId(); }
    const Plan& currentPlan() const { return plans::current(plans_.plans(), plans_.selectedId()); }
    bool loading() const { return loading_; }
    bool paying() const { return paying_; }
    bool waiting() const { return waiting_; }
    // The cashier was not opened: its address is shown and nothing polls until keepWaiting.
    bool choosing() const { return choosing_; }
    // The address of the last order's cashier when it could not be opened, else empty.
    QString cashierAddress() const { return cashierAddress_; }
    QString waitingText() const; // what the waiting card says, whether the cashier was opened or not
    QString payText() const; // "立即开通 · 年卡 ¥299"
    QString orderNumber() const { return orderNumber_.value_or(QString()); }
    int pollCount() const { return pollCount_; }
    bool member() const;
    QString memberTitle() const;  // "当前：年卡" or "当前未开通会员"
    QString memberDetail() const; // "有效期至 2026-12-31（剩余 30 天）" or the offer
    // The membership card's two lines for a user record, each built whole.
    static QString memberTitleOf(const UserRecord& user);
    static QString memberDetailOf(const UserRecord& user);

    // The plan grid: 3 columns when wider than 430, else 2; cards share the width with 10 between.
    Q_INVOKABLE static int gridColumns(double width);
    Q_INVOKABLE static double cardWidth(double width);

    Q_INVOKABLE void select(const QString& planId);
    Q_INVOKABLE void pay();
    Q_INVOKABLE void cancel();
    // While choosing: start polling the order after all.
    Q_INVOKABLE void keepWaiting();
    // Puts the cashier address that could not be opened on the clipboard.
    Q_INVOKABLE void copyCashierAddress();

    // Resolves once the plan list has been handled (for drivers that must wait for it).
    QCoro::Task<void> plansLoaded();

  signals:
    void changed();
    void loaded();
    // An order was placed; `payUrl` is what the service gave (opened only when it is http(s)).
    void ordered(const QString& tradeNo, const QString& payUrl, bool opened);
    void polled(int count);
    void paid();
    void gaveUp();

  private:
    static QCoro::Task<void> loadPlans(QPointer<PurchaseController> self);
    static QCoro::Task<void> placeOrder(QPointer<PurchaseController> self, QString planId);
    static QCoro::Task<void> queryOrder(QPointer<PurchaseController> self, QString tradeNo, quint64 wait);
    void startPolling();
    void stopPolling();
    void tick();
    bool shown() const override;
    void toast(const QString& text) override;
    void refresh();

    std::optional<Effects> effects_;
    PlanListModel plans_;
    bool loading_ = true;
    bool paying_ = false;
    bool waiting_ = false;
    bool choosing_ = false;
    QString cashierAddress_;
    std::optional<QString> orderNumber_;
    QTimer pollTimer_;
    int pollCount_ = 0;
    // Which wait a status answer belongs to: bumped by every start, cancel and payment.
    quint64 wait_ = 0;
};

} // namespace kes
