#pragma once
// Opening a file that a download writes into a folder other programs can write to (the
// temporary folder): never through a symbolic link or other reparse point, and only when it is a
// plain file of ours with no other name, so a planted link cannot aim our writes elsewhere.
#include <QFile>
#include <QString>

namespace kes::platform {

// Opens (creating it when missing) `path` for writing in `file`: emptied with `truncate`, else
// appended to. False, with nothing written, when the path is anything else: a link, a folder, a
// device or pipe, a file with several hard links or of another owner.
bool openOwnFileForWriting(QFile& file, const QString& path, bool truncate);

} // namespace kes::platform
