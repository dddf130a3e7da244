#pragma once
// The rules of the home card's session figures. Pure, so a table of cases pins them: the
// session time, the rates from two readings of the counters, the amounts, and when to ask.
#include "app/services/vpn_state.h"

#include <QString>
#include <QtGlobal>
#include <optional>

namespace kes::session {

// "mm:ss" for the first hour, then "h:mm:ss"; a time before the start reads "00:00".
QString durationText(qint64 seconds);
// Bytes a second in the update dialog's units: KB/s (1024 bytes) with no decimals, above
// 1024 KB/s MB/s with one.
QString rateText(double bytesPerSecond);
// An amount: KB with no decimals up to 1 MB, then MB with one decimal, from 1 GB GB with two.
QString amountText(qint64 bytes);

// One reading of the tunnel's counters, at a monotonic time.
struct Sample {
    qint64 atMs = 0;
    qint64 received = 0;
    qint64 sent = 0;
};
struct Rates {
    double down = 0; // bytes a second
    double up = 0;
};
// The rates between two readings; nothing when no time passed between them or a counter went
// back (the tunnel was brought up again: its counters started anew).
std::optional<Rates> ratesBetween(const Sample& earlier, const Sample& later);

// When the session began (ms since 1970): the commit of the connect when this run made it,
// else the start of the tunnel or proxy the host reports (a connection adopted after a restart).
std::optional<qint64> sessionStartMs(std::optional<qint64> committedAtMs,
                                     std::optional<qint64> hostStartedSec);

// The figures are asked for only while the card is on screen and the connection stands.
bool wantsFigures(bool onScreen, VpnState state, bool busy);

} // namespace kes::session
