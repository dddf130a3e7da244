#include "tools/kesctl/command.h"
#include "tools/kesctl/output.h"
#include "tools/kesctl/secret_input.h"

#include "app/services/api.h"
#include "app/services/net/reply.h"

namespace kesctl {

namespace {
QCoro::Task<int> run(Context& c) {
    const QString cmd = QStringLiteral("login");
    std::optional<QString> password;
    if (c.args.size() == 2) {
        note(QStringLiteral("kesctl: a password on the command line is visible to other programs; prefer "
                            "KES_PASSWORD or stdin"));
        password = c.args[1];
    } else {
        password = readPassword(c.interactive);
    }
    if (!password) {
        printFailure(cmd, QStringLiteral("no password: set KES_PASSWORD or pass it on stdin"));
        co_return kUsage;
    }
    const QJsonObject reply = co_await kes::Api::login(c.args[0], *password);
    printLine(cmd, reply); // the token is stored, never printed
    co_return kes::reply::isOk(reply) ? kOk : kFailed;
}
} // namespace

Command cmd_login() {
    return {"login", "<email> [password]", "sign in; the password comes from KES_PASSWORD or stdin", &run};
}

} // namespace kesctl
