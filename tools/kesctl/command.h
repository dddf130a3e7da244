#pragma once
// One kesctl command: a name, its usage, and a coroutine that prints JSON lines and yields the
// exit code. Each command lives in cmd_<name>.cpp and is listed once in commands.cpp.
#include <QCoroTask>
#include <QStringList>

namespace kes {
class BinaryMessenger;
}

namespace kesctl {

struct Context {
    QStringList args;                          // the command's own arguments
    kes::BinaryMessenger* messenger = nullptr; // the channel the library talks to the host through
    bool interactive = true;                   // false in a session, where stdin carries the commands
};

enum Exit { kOk = 0, kFailed = 1, kUsage = 2 };

struct Command {
    const char* name;
    const char* usage; // arguments, e.g. "<id>"
    const char* help;  // one line
    QCoro::Task<int> (*run)(Context& context);
    // The options it takes, blank-separated ("--exclude"); any other argument starting with
    // "-" and a letter is refused before it runs, and "--help"/"-h" print its help instead.
    const char* options = "";
};

// Every command, in the order `kesctl help` lists them.
const std::vector<Command>& commands();
const Command* findCommand(const QString& name);

// "usage: kesctl <name> <usage>" and the one-line help, as `kesctl <name> --help` prints it.
QString helpOf(const Command& command);

} // namespace kesctl
