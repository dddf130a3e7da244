#pragma once
// The flows of the shell controller, one file each. All take the shared state by value (a
// shared pointer), so they may safely finish after the frame is gone.
#include "app/shell/exit_verdict.h"
#include "app/shell/shell_core.h"

#include <QJsonValue>

namespace kes::shell {

// refresh_flow.cpp
QCoro::Task<> refresh(Core s);
QCoro::Task<> refreshNodes(Core s);
// startup_flow.cpp: the refresh of a frame that starts; the first of the run may connect.
QCoro::Task<> startupRefresh(Core s);
// The next start-up counts as the run's first again (for tests).
void forgetStartup();
// status_tick.cpp
QCoro::Task<> syncVpnStatus(Core s);
// user_actions.cpp
QCoro::Task<> toggleConnect(Core s);
QCoro::Task<> pick(Core s, QString nodeId);
// connect_flow.cpp
QCoro::Task<> connect(Core s, QString nodeId, Caller caller = Caller::user);
// disconnect_flow.cpp
QCoro::Task<> disconnect(Core s, Caller caller = Caller::user);
// fallback_flow.cpp
// How a fallback switch ended: whether it works, and whether the host started the proxy at all
// (when it did not, the host's reason).
struct FallbackResult {
    bool works = false;
    bool started = false;
    std::optional<QString> startMessage;
};
QCoro::Task<FallbackResult> useFallback(Core s, QJsonValue description, Address baseline);
QCoro::Task<FallbackResult> useProxyFallback(Core s, QJsonValue description, Address baseline);
QCoro::Task<bool> tunnelWorksViaProxy(Core s, Address baseline);
// guard_flow.cpp
QCoro::Task<bool> tunnelWorks(Core s, Address baseline);
// healing_flow.cpp
QCoro::Task<> heal(Core s, QString reason);
QCoro::Task<> reviveIfDead(Core s);
// logout_flow.cpp
QCoro::Task<> logout(Core s);
// measure_flow.cpp
QCoro::Task<> pingAll(Core s);
std::optional<QString> fastestNode(ShellCore& s, const std::optional<QString>& exclude = std::nullopt);

} // namespace kes::shell
