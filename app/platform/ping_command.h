#pragma once
// How the system's ping program is asked for three echo requests, each waiting
// kes::timing::kPingEchoWait for its reply. One implementation per platform, chosen by the build.
#include <QString>
#include <QStringList>

namespace kes::platform {

QString pingProgram();
QStringList pingArguments(const QString& host);

} // namespace kes::platform
