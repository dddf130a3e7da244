#pragma once
// The exit address as the service echo sees it now: through the local fallback proxy when the
// connection runs over it, directly otherwise.
#include <QCoroTask>
#include <QJsonValue>

namespace kesctl {

QCoro::Task<QJsonValue> currentExitAddress(bool viaProxy);

} // namespace kesctl
