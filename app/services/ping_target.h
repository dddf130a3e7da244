#pragma once
// The endpoint of a line comes from the service and becomes an argument of the ping program, so
// only a plain host name or address gets that far: nothing that could read as an option ("-t",
// "-l 65500"), hold blanks or shell characters, or run absurdly long.
#include <QString>
#include <optional>

namespace kes {

// The text to hand to ping (an international name in its ASCII form, "localhost" and names under
// it as 127.0.0.1), or nothing.
std::optional<QString> pingTarget(const QString& endpoint);

} // namespace kes
