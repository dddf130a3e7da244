#pragma once
// Flows may outlive the shell frame that started them: drop the frame, then wait (wall clock,
// up to `limitMs`) for the flows still holding its core to finish. False when one still runs.
#include "app/shell/shell_state.h"

#include <QElapsedTimer>
#include <QTest>
#include <memory>

namespace kes::test {

inline bool retireShell(std::unique_ptr<ShellState>& shell, qint64 limitMs) {
    std::weak_ptr<ShellCore> core = shell->core();
    shell.reset();
    QElapsedTimer t;
    t.start();
    while (!core.expired() && t.elapsed() < limitMs)
        QTest::qWait(5);
    return core.expired();
}

} // namespace kes::test
