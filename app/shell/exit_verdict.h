#pragma once
// Judging a path by the exit addresses seen through it. Pure.
#include <QList>
#include <QString>
#include <optional>

namespace kes {

using Address = std::optional<QString>;

// One changed address is enough: one echo may be reached outside the tunnel while the other is
// reached through it. Reachability only counts when there is no baseline to compare with.
bool tunnelHealthy(const Address& baseline, const QList<Address>& addresses, bool reach);

// A single address seen through the fallback proxy: present, and different from the baseline
// when there is one.
bool exitMoved(const Address& baseline, const Address& address);

// The exit a passed check saw: the first address that differs from the baseline, or without a
// baseline the first one present; nothing when none does.
Address exitSeen(const Address& baseline, const QList<Address>& addresses);

} // namespace kes
