#pragma once
// Fetching an update package into a folder: resumes a partial file (once its ends are seen to
// be the service's bytes), retries with growing pauses, reports progress and checks the
// announced digests; no empty partial file is left behind. The body is streamed to disk piece by
// piece on a thread of the transfer's own, and the digests are computed on the way.
#include "app/services/updates/update_info.h"

#include <QCoroTask>
#include <QString>
#include <functional>

namespace kes::update {

using ProgressFn = std::function<void(qint64 received, qint64 total)>;

// "Kestrel-<version>.exe" or ".zip" in `dir`.
QString packagePath(const QString& dir, const UpdateInfo& info);

// Deletes the plain files of `dir` named "Kestrel-*" with the endings .apk, .exe, .zip, .part,
// except `keepA` and `keepB`; failures are ignored.
void clearOldPackages(const QString& dir, const QString& keepA, const QString& keepB);

// n / 1048576 with one decimal.
QString mbText(qint64 bytes);

// The finished, verified package file; throws kes::UpdateError.
QCoro::Task<QString> download(UpdateInfo info, QString dir, ProgressFn onProgress);

// The package an earlier download of `info` left in `dir`, when it still is that package (a
// plain file of the offered size and digests); nothing otherwise. Reads the whole file.
std::optional<QString> downloadedPackage(const UpdateInfo& info, const QString& dir);

} // namespace kes::update
