#pragma once
// Before a partial file left by an earlier try is resumed: is it still the beginning of what the
// service serves? The service announces only whole-file digests, so a part is compared with the
// service's own bytes at its two ends (the first and the last kCheckBytes of the part, each
// asked for with a closed Range). A part with other bytes there (planted, torn, or of an earlier
// build under the same version) is then discarded before the download instead of failing the
// digest after it. Bytes between the two ends are left to the digest.
#include <QCoroTask>
#include <QString>

namespace kes::update {

enum class PartVerdict {
    Matches, // both ends are the service's bytes
    Differs, // some byte differs, or the package ends before the part does
    Unknown, // no answer to check against (no ranges, an error status, no connection)
};

inline constexpr qint64 kCheckBytes = 64 * 1024;

// `size` bytes of `partial` against `url`.
QCoro::Task<PartVerdict> checkPart(QString url, QString partial, qint64 size);

} // namespace kes::update
