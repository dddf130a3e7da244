#include "app/screens/login_controller.h"

#include "app/build_settings.h"
#include "app/screens/login_rules.h"
#include "app/services/api.h"
#include "app/services/net/reply.h"
#include "app/services/precise_timer.h"
#include "app/timing.h"

#include <QPointer>
#include <exception>

namespace kes {

namespace {
const QString kNetworkFailure = QStringLiteral("网络异常，请稍后再试");
}

LoginCalls LoginCalls::api() {
    return {&Api::login, &Api::registerAccount, &Api::sendCode};
}

LoginController::LoginController(QObject* parent) : LoginController(LoginCalls::api(), parent) {}

LoginController::LoginController(LoginCalls calls, QObject* parent)
    : QObject(parent), calls_(std::move(calls)) {
    makePrecise(countdownTimer_, false);
    countdownTimer_.setInterval(time::scaled(timing::kSendCodeTick));
    connect(&countdownTimer_, &QTimer::timeout, this, &LoginController::tick);
}

void LoginController::setEmail(const QString& v) {
    if (v != email_) {
        email_ = v;
        emit fieldsChanged();
    }
}
void LoginController::setPassword(const QString& v) {
    if (v != password_) {
        password_ = v;
        emit fieldsChanged();
    }
}
void LoginController::setCode(const QString& v) {
    if (v != code_) {
        code_ = v;
        emit fieldsChanged();
    }
}
void LoginController::setInvite(const QString& v) {
    if (v != invite_) {
        invite_ = v;
        emit fieldsChanged();
    }
}

QString LoginController::heading() const {
    return registerMode_ ? QStringLiteral("创建账号") : QStringLiteral("登录账号");
}
QString LoginController::submitText() const {
    return registerMode_ ? QStringLiteral("注册并登录") : QStringLiteral("登录");
}
QString LoginController::switchText() const {
    return registerMode_ ? QStringLiteral("已有账号？返回登录") : QStringLiteral("还没有账号？立即注册");
}
QString LoginController::sendCodeText() const {
    return login::sendCodeButton(countdown_, sending_).label;
}
bool LoginController::sendCodeEnabled() const {
    return login::sendCodeButton(countdown_, sending_).enabled;
}
// "v1.2.31 · 登录即代表同意《用户协议》", with the client's own version.
QString LoginController::footer() const {
    return QStringLiteral("v") + settings::appVersion() + QStringLiteral(" · 登录即代表同意《用户协议》");
}

void LoginController::toggleMode() {
    registerMode_ = !registerMode_;
    emit modeChanged();
    setError({});
}

void LoginController::submit() {
    if (submitting_)
        return;
    if (const auto refusal = login::submitError(email_, password_)) {
        setError(*refusal);
        return;
    }
    setSubmitting(true);
    setError({});
    runSubmit(this);
}

QCoro::Task<void> LoginController::runSubmit(LoginController* raw) {
    QPointer<LoginController> self(raw);
    const QString email = raw->email_.trimmed();
    const QString password = raw->password_;
    const bool registering = raw->registerMode_;
    const QString code = raw->code_.trimmed();
    const QString invite = raw->invite_.trimmed();
    // Copies, so a call still running when the screen goes away keeps what it calls.
    const LoginCalls calls = raw->calls_;
    try {
        // (No co_await inside a conditional expression: GCC 12 miscompiles it.)
        QJsonObject result;
        if (registering)
            result = co_await calls.registerAccount(email, password, code, invite);
        else
            result = co_await calls.login(email, password);
        if (!self)
            co_return;
        if (reply::isOk(result)) {
            emit self->succeeded(); // the screen is replaced; submitting stays set
            co_return;
        }
        self->setError(login::replyError(result, QStringLiteral("操作失败")));
    } catch (...) { // whatever the API client did not turn into a reply
        if (self)
            self->setError(kNetworkFailure);
    }
    if (self)
        self->setSubmitting(false);
}

void LoginController::sendCode() {
    if (sending_ || countdown_ > 0)
        return;
    if (const auto refusal = login::sendCodeError(email_)) {
        setError(*refusal);
        return;
    }
    setSending(true);
    setError({});
    runSendCode(this);
}

QCoro::Task<void> LoginController::runSendCode(LoginController* raw) {
    QPointer<LoginController> self(raw);
    const QString email = raw->email_.trimmed();
    const LoginCalls calls = raw->calls_;
    try {
        const QJsonObject result = co_await calls.sendCode(email);
        if (!self)
            co_return;
        if (reply::isOk(result))
            self->startCountdown();
        else
            self->setError(login::replyError(result, QStringLiteral("发送失败")));
    } catch (...) { // whatever the API client did not turn into a reply
        if (self)
            self->setError(kNetworkFailure);
    }
    if (self)
        self->setSending(false);
}

void LoginController::startCountdown() {
    countdown_ = timing::kSendCodeCountdown;
    countdownTimer_.start();
    emit sendCodeChanged();
}

void LoginController::tick() {
    if (countdown_ <= 1) {
        countdownTimer_.stop();
        countdown_ = 0;
    } else {
        --countdown_;
    }
    emit sendCodeChanged();
}

void LoginController::setError(const QString& text) {
    if (text != error_) {
        error_ = text;
        emit errorChanged();
    }
}
void LoginController::setSubmitting(bool on) {
    if (on != submitting_) {
        submitting_ = on;
        emit submittingChanged();
    }
}
void LoginController::setSending(bool on) {
    if (on != sending_) {
        sending_ = on;
        emit sendCodeChanged();
    }
}

} // namespace kes
