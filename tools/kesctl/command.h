#pragma once
// One kesctl command: a name, its usage, and a coroutine that prints JSON lines and yields the
// exit code. Each command lives in cmd_<name>.cpp and is listed once in commands.cpp.
#include <QCoroTask>
#include <QStringList>

namespace kes {
class BinaryMessenger;
}

namespace kesctl {

struct Command;

struct Context {
    QStringList args;                          // the command's own arguments
    kes::BinaryMessenger* messenger = nullptr; // the channel the library talks to the host through
    bool interactive = true;                   // false in a session, where stdin carries the commands
    const Command* command = nullptr;          // the one running
};

enum Exit { kOk = 0, kFailed = 1, kUsage = 2 };

struct Command {
    const char* name;
    // Its arguments: <x> and bare words must be given, [x] may be left out, "[--name]" and
    // "[--name <value>]" are its options, " | " separates alternatives. The command line is
    // checked against it before the command runs (command_line.h).
    const char* usage;
    const char* help; // one line
    QCoro::Task<int> (*run)(Context& context);
};

// Every command, in the order `kesctl help` lists them.
const std::vector<Command>& commands();
const Command* findCommand(const QString& name);

// "usage: kesctl <name> <usage>" (a line for each alternative) and the one-line help, as
// `kesctl <name> --help` prints it.
QString helpOf(const Command& command);
// The usage on one line: "usage: kesctl <name> <alternative> | kesctl <name> <alternative>".
QString usageLine(const Command& command);

// A command line the command cannot take: "<problem>; usage: ..." as its failure line (and on
// stderr); kUsage.
int refuse(const Command& command, const QString& problem);
int refuse(const Context& context, const QString& problem);

} // namespace kesctl
