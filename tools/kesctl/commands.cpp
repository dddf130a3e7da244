#include "tools/kesctl/command.h"
#include "tools/kesctl/output.h"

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
    X(stats)                                                                                                 \
    X(disconnect)                                                                                            \
    X(watch)                                                                                                 \
    X(component)                                                                                             \
    X(prefs)                                                                                                 \
    X(update)                                                                                                \
    X(diag)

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

namespace {
QStringList alternatives(const Command& c) {
    QStringList out;
    for (const QString& alt : QString::fromLatin1(c.usage).split(QStringLiteral(" | ")))
        out << (QStringLiteral("kesctl ") + QLatin1String(c.name) +
                (alt.isEmpty() ? QString() : QLatin1Char(' ') + alt));
    return out;
}
} // namespace

QString helpOf(const Command& c) {
    return QStringLiteral("usage: ") + alternatives(c).join(QStringLiteral("\n       ")) +
           QStringLiteral("\n  ") + QLatin1String(c.help);
}

QString usageLine(const Command& c) {
    return QStringLiteral("usage: ") + alternatives(c).join(QStringLiteral(" | "));
}

int refuse(const Command& c, const QString& problem) {
    printFailure(QLatin1String(c.name), problem + QStringLiteral("; ") + usageLine(c));
    return kUsage;
}

int refuse(const Context& context, const QString& problem) {
    return refuse(*context.command, problem);
}

} // namespace kesctl
