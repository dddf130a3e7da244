#pragma once
// A command's arguments judged against its usage text alone, the same way for every command:
// the options it names and whether each takes a value, and how many other words it takes.
#include "tools/kesctl/command.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace kesctl {

// An option, as opposed to a value such as "-1" (which the command itself judges).
bool isOption(const QString& word);

// What is wrong with `args` for `command`: an unknown option, an option without its value, a
// word too many or one missing; nothing when they fit its usage.
std::optional<QString> argumentProblem(const Command& command, const QStringList& args);

} // namespace kesctl
