#pragma once
// Reading the service's version answer: which package, if any, this copy is offered.
#include "app/services/updates/update_info.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace kes::update {

// The update described by `answer` (the "/api/version" reply) for a copy that is `installed`
// (by the setup program) or portable, running version `current`; nothing when there is none.
std::optional<UpdateInfo> offeredUpdate(const QJsonObject& answer, bool installed, const QString& current);

// True when `dir` holds the uninstaller "unins000.exe" that the setup program leaves.
bool isInstalledIn(const QString& dir);

} // namespace kes::update
