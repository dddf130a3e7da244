#pragma once
// The first screen: the login screen when no token is stored, the signed-in frame for any
// stored token, even an empty one (the frame finds out whether the service still takes it).
#include <QString>
#include <optional>

namespace kes {

inline const QString kLoginRoute = QStringLiteral("/login");
inline const QString kHomeRoute = QStringLiteral("/home");

QString initialRoute(const std::optional<QString>& token);

} // namespace kes
