#pragma once
// Where a password comes from, safest first: the KES_PASSWORD environment variable, then a
// line on stdin (not echoed when stdin is a terminal). Never the command line if avoidable.
#include <QString>
#include <optional>

namespace kesctl {

std::optional<QString> readPassword(bool mayUseStdin);

} // namespace kesctl
