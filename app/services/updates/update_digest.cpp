#include "app/services/updates/update_digest.h"

#include "app/platform/sha256.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <optional>

namespace kes::update {

FileDigests fileDigests(const QString& path, bool withSha256) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    QCryptographicHash md5(QCryptographicHash::Md5);
    std::optional<platform::Sha256> sha256;
    if (withSha256)
        sha256.emplace();
    QByteArray chunk(1024 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = f.read(chunk.data(), chunk.size());
        if (n < 0)
            return {};
        if (n == 0)
            break;
        md5.addData(QByteArrayView(chunk.constData(), n));
        if (sha256)
            sha256->update(chunk.constData(), static_cast<std::size_t>(n));
    }
    FileDigests out;
    out.md5 = QString::fromLatin1(md5.result().toHex());
    if (sha256)
        out.sha256 = QString::fromStdString(sha256->final());
    return out;
}

} // namespace kes::update
