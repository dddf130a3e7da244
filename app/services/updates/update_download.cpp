#include "app/services/updates/update_download.h"

#include "app/platform/own_file.h"
#include "app/services/download_sink.h"
#include "app/services/net/body_receive.h"
#include "app/services/net/file_transfer.h"
#include "app/services/net/network.h"
#include "app/services/net/network_reason.h"
#include "app/services/net/transfer_head.h"
#include "app/services/precise_timer.h"
#include "app/services/stream_digests.h"
#include "app/services/updates/part_check.h"
#include "app/services/updates/update_error.h"
#include "app/services/updates/update_version.h"
#include "app/timing.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <limits>
#include <optional>

namespace kes::update {

using std::chrono::milliseconds;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

const QString kNotWritable = QStringLiteral("下载失败：本地文件不可写，请检查存储权限");
const QString kDigestMismatch = QStringLiteral("安装包校验失败，已丢弃，请重新下载");

QString httpFailure(int status) {
    return QStringLiteral("下载地址不可用（HTTP ") + QString::number(status) +
           QStringLiteral("），请稍后重试");
}

// The reasons of a failed attempt, as they appear inside the interruption message.
const QString kNoResponse = QStringLiteral("服务器无响应");
const QString kSilence = QStringLiteral("接收数据超时");

struct DownloadState {
    QString url;
    QString partial;
    qint64 received = 0;
    qint64 total = 0;
    StreamDigests digests; // of the partial file's bytes, as they are written
};

// The digests follow the partial file; when they have lost step with it (a write that failed
// part-way), they are taken from the file again.
void resyncDigests(DownloadState& s) {
    if (s.digests.count() == s.received)
        return;
    s.digests.reset();
    if (!s.digests.addFile(s.partial))
        s.digests.reset();
}

struct AttemptOutcome {
    std::optional<QString> error; // nothing when the body arrived to its end
};

qint64 sizeOnDisk(const QString& path) {
    QFileInfo fi(path);
    return fi.exists() ? fi.size() : 0;
}

// One attempt: one client, one request from the first missing byte. Fails the whole download
// (throws) for a status other than 200/206 and when the partial file cannot be written.
QCoro::Task<AttemptOutcome> attempt(DownloadState& s, const ProgressFn& onProgress) {
    // What the sink touches outlives the transfer: the sink runs on the transfer's thread until
    // the transfer has ended or is gone.
    QFile file;
    DownloadSink sink(file, s.digests);
    QNetworkRequest request(QUrl(s.url)); // the transfer applies the TLS settings its engine needs
    if (s.received > 0)
        request.setRawHeader("Range", "bytes=" + QByteArray::number(s.received) + "-");
    net::FileTransfer transfer(request);

    const milliseconds startLimit = kes::time::scaled(timing::kUpdateFirstResponse);
    if (!co_await net::headWithin(transfer, startLimit))
        co_return AttemptOutcome{kNoResponse};
    const int status = transfer.status();
    if (status == 0)
        co_return AttemptOutcome{net::networkReason(transfer.error())};
    if (status != 200 && status != 206)
        throw UpdateError(httpFailure(status));

    if (status == 200 && s.received > 0) {
        s.received = 0; // the whole file comes again
        s.digests.reset();
    }
    const qint64 length = transfer.declaredLength();
    if (length > 0 &&
        length <= std::numeric_limits<qint64>::max() - s.received) // an absurd length must not wrap
        s.total = length + s.received;

    if (!platform::openOwnFileForWriting(file, s.partial, status != 206))
        throw UpdateError(kNotWritable);

    const qint64 start = s.received;
    const net::ReceiveLimits limits{kes::time::scaled(timing::kUpdateSilence)};
    const net::Received end = co_await net::receive(transfer, sink, limits, [&](qint64 received) {
        s.received = start + received;
        if (onProgress)
            onProgress(s.received, s.total);
    });
    if (end == net::Received::Silent)
        co_return AttemptOutcome{kSilence};
    if (end == net::Received::WriteFailed || !sink.flush())
        throw UpdateError(kNotWritable);
    if (!file.flush())
        throw UpdateError(kNotWritable);
    file.close();
    if (transfer.error() != QNetworkReply::NoError)
        co_return AttemptOutcome{net::networkReason(transfer.error())};
    co_return AttemptOutcome{};
}

bool matches(const QString& computed, const std::optional<QString>& announced) {
    return announced && !announced->isEmpty() && !computed.isEmpty() && computed == announced->toLower();
}

} // namespace

QString packagePath(const QString& dir, const UpdateInfo& info) {
    const QString name = QStringLiteral("Kestrel-") + info.version +
                         (info.portable ? QStringLiteral(".zip") : QStringLiteral(".exe"));
    return QDir(dir).filePath(name);
}

void clearOldPackages(const QString& dir, const QString& keepA, const QString& keepB) {
    static const QStringList endings = {QStringLiteral(".apk"), QStringLiteral(".exe"),
                                        QStringLiteral(".zip"), QStringLiteral(".part")};
    QDir d(dir);
    if (!d.exists())
        return;
    const QString a = QDir::cleanPath(keepA);
    const QString b = QDir::cleanPath(keepB);
    const QFileInfoList entries =
        d.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& fi : entries) {
        const QString path = QDir::cleanPath(fi.absoluteFilePath());
        if (path == a || path == b)
            continue;
        QString name = fi.fileName();
        name.replace(u'\\', u'/');
        name = name.section(u'/', -1);
        if (!name.startsWith(QStringLiteral("Kestrel-")))
            continue;
        for (const QString& e : endings) {
            if (name.endsWith(e)) {
                QFile::remove(fi.absoluteFilePath());
                break;
            }
        }
    }
}

// A partial file with no byte in it holds nothing to resume: it goes when the download ends,
// however it ends (a download that succeeded has renamed it already).
namespace {
struct EmptyPartRemoval {
    QString path;
    ~EmptyPartRemoval() {
        const QFileInfo fi(path);
        if (fi.isFile() && !fi.isSymLink() && fi.size() == 0)
            QFile::remove(path);
    }
};
} // namespace

// A link itself, not what it points at; a folder only when empty.
void removeEntry(const QString& path) {
    const QFileInfo fi(path);
    if (fi.isDir() && !fi.isSymLink())
        QDir().rmdir(path);
    else
        QFile::remove(path);
}

std::optional<QString> downloadedPackage(const UpdateInfo& info, const QString& dir) {
    if (!isSafeVersionName(info.version))
        return std::nullopt;
    const QString package = packagePath(dir, info);
    const QFileInfo fi(package);
    if (!fi.isFile() || fi.isSymLink() || (info.size > 0 && fi.size() != info.size))
        return std::nullopt;
    const bool withSha256 = info.sha256 && !info.sha256->isEmpty();
    const FileDigests d = fileDigests(package, {.md5 = true, .sha256 = withSha256});
    if (!matches(d.md5, info.md5) || (withSha256 && !matches(d.sha256, info.sha256)))
        return std::nullopt;
    return package;
}

QString mbText(qint64 bytes) {
    return QString::number(static_cast<double>(bytes) / kMiB, 'f', 1);
}

QCoro::Task<QString> download(UpdateInfo info, QString dir, ProgressFn onProgress) {
    // The check offers only file-name safe versions; anything else never becomes a path.
    if (!isSafeVersionName(info.version))
        throw UpdateError(QStringLiteral("更新信息异常，请稍后重试"));
    const QString package = packagePath(dir, info);
    const QString partial = package + QStringLiteral(".part");
    clearOldPackages(dir, partial, package);

    // The partial file exists before the first attempt, so that a network failure is told
    // apart from a folder we cannot write to. Whatever else sits under its name (a link planted
    // in the shared temporary folder) is removed, and the download starts from 0.
    {
        QFile f;
        if (!platform::openOwnFileForWriting(f, partial, false)) {
            removeEntry(partial);
            if (!platform::openOwnFileForWriting(f, partial, true))
                throw UpdateError(kNotWritable);
        }
    }

    const EmptyPartRemoval noEmptyPart{partial};

    const bool withSha256 = info.sha256 && !info.sha256->isEmpty();
    DownloadState s{info.url, partial, 0, 0, StreamDigests({.md5 = true, .sha256 = withSha256})};
    s.received = sizeOnDisk(partial);
    // A part left by an earlier try is resumed only while it still is the beginning of the
    // package: one longer than the announced size, or with other bytes than the service's at
    // its ends, starts again from 0 now rather than failing the digest at the end.
    if (s.received > 0) {
        bool discard = info.size > 0 && s.received > info.size;
        if (!discard)
            discard = co_await checkPart(info.url, partial, s.received) == PartVerdict::Differs;
        if (discard) {
            QFile f;
            if (!platform::openOwnFileForWriting(f, partial, true))
                throw UpdateError(kNotWritable);
            s.received = 0;
        }
    }
    resyncDigests(s); // a resume hashes the part already on disk first
    s.total = info.size > 0 ? info.size : 0;
    std::optional<QString> lastError;

    for (int n = 1; n <= timing::kUpdateAttempts; ++n) {
        if (s.total > 0 && s.received >= s.total)
            break;
        const AttemptOutcome outcome = co_await attempt(s, onProgress);
        lastError = outcome.error;
        if (!QFileInfo::exists(partial))
            throw UpdateError(kNotWritable);
        s.received = sizeOnDisk(partial);
        resyncDigests(s);
        if (s.total > 0 && s.received >= s.total)
            break;
        // Without any size, a body that ended cleanly is the whole package; asking again for the
        // bytes after its end would only earn a 416.
        if (s.total == 0 && !outcome.error)
            break;
        if (n < timing::kUpdateAttempts)
            co_await pauseFor(kes::time::scaled(timing::kUpdateRetryPause * n));
    }

    if (s.total > 0 && s.received < s.total) {
        const QString reason =
            lastError ? QStringLiteral("（") + *lastError + QStringLiteral("）") : QString();
        throw UpdateError(QStringLiteral("下载中断：已收到 ") + mbText(s.received) + u'/' + mbText(s.total) +
                          QStringLiteral(" MB") + reason + QStringLiteral("，请重试"));
    }
    if (s.received < kMiB) {
        QFile::remove(partial);
        throw UpdateError(QStringLiteral("下载文件异常（仅 ") + QString::number(s.received / 1024) +
                          QStringLiteral(" KB），请重试"));
    }

    QFile::remove(package);
    if (!QFile::rename(partial, package))
        throw UpdateError(kNotWritable);
    const FileDigests d = s.digests.result();
    if (!matches(d.md5, info.md5) || (withSha256 && !matches(d.sha256, info.sha256))) {
        QFile::remove(package);
        throw UpdateError(kDigestMismatch);
    }
    co_return package;
}

} // namespace kes::update
