#pragma once
// When the guard acts and what self-healing does next. Pure; the flows apply the results.
#include <QString>
#include <optional>

namespace kes {

enum class GuardAction { none, heal, disconnect };

struct ExitCheckOutcome {
    int failures = 0; // failed exit checks in a row, after this one
    GuardAction action = GuardAction::none;
};

// After an exit check while connected: two failures in a row heal (or disconnect when the user
// no longer wants the connection kept) and start the count again.
ExitCheckOutcome afterExitCheck(bool passed, int failuresBefore, bool keepConnected);

// The host reports the tunnel down: heal only a connection the user wants and that has a line.
bool healOnTunnelLoss(bool keepConnected, bool hasCurrentNode);

struct HealOutcome {
    int attempts = 0; // failed reconnects in a row, after this attempt
    bool giveUp = false;
};

bool healExhausted(int attempts);
HealOutcome afterHealAttempt(bool reconnected, int attemptsBefore);

// The first attempt retries the same line; later ones move to the best other line if there is one.
QString healTarget(const QString& current, int attempts, const std::optional<QString>& bestOther);

} // namespace kes
