#include "tools/kesctl/secret_input.h"

#include "tools/kesctl/terminal_echo.h"

#include <QByteArray>
#include <cstdio>
#include <iostream>
#include <string>

namespace kesctl {

std::optional<QString> readPassword(bool mayUseStdin) {
    const QByteArray env = qgetenv("KES_PASSWORD");
    if (!env.isEmpty())
        return QString::fromUtf8(env);
    if (!mayUseStdin)
        return std::nullopt;
    std::string line;
    bool got = false;
    {
        TerminalEchoOff quiet;
        if (quiet.isTerminal()) {
            std::fputs("password: ", stderr);
            std::fflush(stderr);
        }
        got = static_cast<bool>(std::getline(std::cin, line));
        if (quiet.isTerminal())
            std::fputs("\n", stderr);
    }
    if (!got)
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

} // namespace kesctl
