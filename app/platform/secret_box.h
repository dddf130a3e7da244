#pragma once
// Protects small secrets (the login token) at rest, for the current user only.
// Windows: DPAPI (CurrentUser). Elsewhere: AES-256-GCM with a random per-user key kept in an
// owner-only file in `keyDir`, so the protected value never sits in clear in the preferences.
#include <QByteArray>
#include <QString>
#include <optional>

namespace kes::secret {

// nullopt when the platform refuses (no key can be made, DPAPI fails).
std::optional<QByteArray> seal(const QByteArray& plain, const QString& keyDir);

// nullopt when `sealed` was not made by seal() for this user (wrong key, tampered, truncated).
std::optional<QByteArray> open(const QByteArray& sealed, const QString& keyDir);

} // namespace kes::secret
