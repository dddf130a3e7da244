#include "app/shell/heal_decision.h"

#include "app/timing.h"

namespace kes {

ExitCheckOutcome afterExitCheck(bool passed, int failuresBefore, bool keepConnected) {
    if (passed)
        return {0, GuardAction::none};
    int failures = failuresBefore + 1;
    if (failures < timing::kExitCheckFailuresToAct)
        return {failures, GuardAction::none};
    return {0, keepConnected ? GuardAction::heal : GuardAction::disconnect};
}

bool healOnTunnelLoss(bool keepConnected, bool hasCurrentNode) {
    return keepConnected && hasCurrentNode;
}

bool healExhausted(int attempts) {
    return attempts >= timing::kHealMaxAttempts;
}

HealOutcome afterHealAttempt(bool reconnected, int attemptsBefore) {
    if (reconnected)
        return {0, false};
    int attempts = attemptsBefore + 1;
    if (healExhausted(attempts))
        return {0, true};
    return {attempts, false};
}

QString healTarget(const QString& current, int attempts, const std::optional<QString>& bestOther) {
    if (attempts > 0 && bestOther && !bestOther->isEmpty() && *bestOther != current)
        return *bestOther;
    return current;
}

} // namespace kes
