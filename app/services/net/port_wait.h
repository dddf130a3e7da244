#pragma once
// Waits until a local TCP port accepts connections: a bounded number of tries, each with its
// own connect limit and a pause after it. No data is sent; each connection is closed at once.
#include <QCoroTask>
#include <QString>
#include <chrono>

namespace kes {

struct PortWait {
    int tries;
    std::chrono::milliseconds tryLimit;
    std::chrono::milliseconds pause;
};

// The number of the try that connected (1-based), or 0 when none did.
QCoro::Task<int> waitForPort(QString host, int port, PortWait plan);

} // namespace kes
