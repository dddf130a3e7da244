#pragma once
// Removes the downloaded-file marks from the host's own files at start-up.
#include "host/platform/platform.h"

namespace kes::host {

// The program itself and every file under its "data" folder; nothing else in the folder the
// program happens to sit in (a portable copy in Downloads must not unmark its neighbours).
void stripZoneMarks(Platform& p);

} // namespace kes::host
