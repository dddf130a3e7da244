#include "tools/kesctl/command.h"

// One line per command: X(name) refers to `kesctl::Command cmd_name()` in cmd_name.cpp.
#define KESCTL_COMMANDS(X)                                                                                   \
    X(login)                                                                                                 \
    X(register)                                                                                              \
    X(me)                                                                                                    \
    X(nodes)                                                                                                 \
    X(ping)                                                                                                  \
    X(logout)                                                                                                \
    X(devices)                                                                                               \
    X(revoke)                                                                                                \
    X(plans)                                                                                                 \
    X(buy)                                                                                                   \
    X(config)                                                                                                \
    X(connect)                                                                                               \
    X(status)                                                                                                \
    X(disconnect)                                                                                            \
    X(watch)                                                                                                 \
    X(component)                                                                                             \
    X(update)

namespace kesctl {

#define KESCTL_DECLARE(name) Command cmd_##name();
KESCTL_COMMANDS(KESCTL_DECLARE)
#undef KESCTL_DECLARE

const std::vector<Command>& commands() {
#define KESCTL_ENTRY(name) cmd_##name(),
    static const std::vector<Command> all = {KESCTL_COMMANDS(KESCTL_ENTRY)};
#undef KESCTL_ENTRY
    return all;
}

const Command* findCommand(const QString& name) {
    for (const Command& c : commands())
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

QString helpOf(const Command& c) {
    QString usage = QStringLiteral("usage: kesctl ") + QLatin1String(c.name);
    if (*c.usage)
        usage += QLatin1Char(' ') + QLatin1String(c.usage);
    return usage + QStringLiteral("\n  ") + QLatin1String(c.help);
}

} // namespace kesctl
