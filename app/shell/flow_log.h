#pragma once
// What the flows tell the log and the diagnostics: each flow event under its category (the
// connect road under "connect", the exit check under "guard", healing under "heal"), the line
// that came up, and each measurement round's figures.
#include <QJsonObject>
#include <QString>

namespace kes {

struct ShellCore;
class NodeList;
class LineMeasures;

void logFlowEvent(const ShellCore& s, const QString& kind, const QJsonObject& fields);
void noteMeasured(const NodeList& nodes, const LineMeasures& measures);

} // namespace kes
