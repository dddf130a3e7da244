// kesctl register send-code <email>            ask the service to mail a verification code
// kesctl register <email> <code> [--invite C]  create the account and sign in with it
// Both go through the login screen's controller, so its checks and messages are the screen's.
#include "tools/kesctl/command.h"
#include "tools/kesctl/output.h"
#include "tools/kesctl/secret_input.h"

#include "app/screens/login_controller.h"

#include <QCoroTimer>
#include <QTimer>
#include <chrono>

namespace kesctl {

namespace {

const QString kCmd = QStringLiteral("register");

// Carries "the request ended" from the controller's signals to the waiting command, through
// the event loop: the timer waits until fire() makes it due at once.
struct Ended {
    QTimer timer;
    bool fired = false;
    Ended() { timer.setSingleShot(true); }
    void fire() {
        fired = true;
        timer.start(0);
    }
    QCoro::Task<void> wait() {
        if (fired)
            co_return;
        timer.start(std::chrono::hours(24));
        co_await timer;
    }
};

QCoro::Task<int> sendCode(QString email) {
    kes::LoginController screen;
    screen.setEmail(email);
    Ended ended;
    QObject::connect(&screen, &kes::LoginController::sendCodeChanged, &ended.timer, [&] {
        if (!screen.sending())
            ended.fire();
    });
    screen.sendCode();
    if (screen.sending()) // else refused before any request
        co_await ended.wait();
    if (screen.countdown() > 0) {
        printLine(kCmd, {{QStringLiteral("ok"), true},
                         {QStringLiteral("step"), QStringLiteral("send-code")},
                         {QStringLiteral("countdown"), screen.countdown()}});
        co_return kOk;
    }
    printFailure(kCmd, screen.error());
    co_return kFailed;
}

QCoro::Task<int> createAccount(QString email, QString code, QString invite, bool interactive) {
    const std::optional<QString> password = readPassword(interactive);
    if (!password) {
        printFailure(kCmd, QStringLiteral("no password: set KES_PASSWORD or pass it on stdin"));
        co_return kUsage;
    }
    kes::LoginController screen;
    screen.toggleMode(); // the registration form
    screen.setEmail(email);
    screen.setPassword(*password);
    screen.setCode(code);
    screen.setInvite(invite);
    bool succeeded = false;
    Ended ended;
    QObject::connect(&screen, &kes::LoginController::succeeded, &ended.timer, [&] {
        succeeded = true;
        ended.fire();
    });
    QObject::connect(&screen, &kes::LoginController::submittingChanged, &ended.timer, [&] {
        if (!screen.submitting())
            ended.fire();
    });
    screen.submit();
    if (screen.submitting())
        co_await ended.wait();
    if (succeeded) {
        printLine(kCmd, {{QStringLiteral("ok"), true}, {QStringLiteral("email"), email.trimmed()}});
        co_return kOk; // the token is stored, never printed
    }
    printFailure(kCmd, screen.error());
    co_return kFailed;
}

QCoro::Task<int> run(Context& c) {
    QStringList args = c.args;
    QString invite;
    if (const qsizetype at = args.indexOf(QStringLiteral("--invite")); at >= 0) {
        invite = args.takeAt(at + 1);
        args.removeAt(at);
    }
    if (args.size() == 2 && args[0] == QLatin1String("send-code") && invite.isEmpty())
        co_return co_await sendCode(args[1]);
    if (args.size() == 2 && args[0] != QLatin1String("send-code"))
        co_return co_await createAccount(args[0], args[1], invite, c.interactive);
    co_return refuse(c, QStringLiteral("an invitation code goes with a new account, not with send-code"));
}

} // namespace

Command cmd_register() {
    return {"register", "send-code <email> | <email> <code> [--invite <code>]",
            "send-code mails a verification code to <email>; otherwise create the account with that code "
            "(and a friend's invitation code) and sign in; the password comes from KES_PASSWORD or stdin. "
            "Checked and worded as the registration screen does",
            &run};
}

} // namespace kesctl
