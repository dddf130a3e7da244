#include "app/services/updates/part_check.h"

#include "app/services/net/file_transfer.h"
#include "app/services/net/network.h"
#include "app/services/net/transfer_head.h"
#include "app/timing.h"

#include <QFile>
#include <algorithm>
#include <optional>

namespace kes::update {

namespace {

using std::chrono::milliseconds;

// Bytes [first, first + count) of `path`, or nothing when they cannot all be read.
std::optional<QByteArray> localSlice(const QString& path, qint64 first, qint64 count) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(first))
        return std::nullopt;
    QByteArray bytes = f.read(count);
    if (bytes.size() != count)
        return std::nullopt;
    return bytes;
}

// The service's bytes [first, first + count) as it answers a closed Range: the status (0 without
// one) and at most `count` bytes of the body.
struct Slice {
    int status = 0;
    QByteArray bytes;
    bool whole = false; // the body ended (or reached `count`) without an error
};

QCoro::Task<Slice> remoteSlice(const QString& url, qint64 first, qint64 count) {
    QNetworkRequest request = kes::net::request(QUrl(url));
    request.setRawHeader("Range",
                         "bytes=" + QByteArray::number(first) + '-' + QByteArray::number(first + count - 1));
    // Written on the transfer's thread until it has ended or is gone; declared first, so it
    // outlives the transfer.
    QByteArray body;
    net::FileTransfer transfer(request);
    Slice out;
    const milliseconds startLimit = kes::time::scaled(timing::kUpdateFirstResponse);
    if (!co_await net::headWithin(transfer, startLimit))
        co_return out;
    out.status = transfer.status();
    if (out.status != 206)
        co_return out; // nothing else says which bytes it would be
    transfer.accept([&body, count](const char* data, qint64 n) {
        body.append(data, std::min(n, count - body.size()));
        return body.size() < count; // a server that sends past the range is not listened to further
    });
    const milliseconds silence = kes::time::scaled(timing::kUpdateSilence);
    while (!transfer.ended()) {
        const auto quiet = std::chrono::steady_clock::now() - transfer.lastPiece();
        if (quiet >= silence)
            co_return out;
        co_await transfer.news().wait(std::chrono::ceil<milliseconds>(silence - quiet));
    }
    out.whole = transfer.refused() || transfer.error() == QNetworkReply::NoError;
    out.bytes = std::move(body);
    co_return out;
}

// One end of the part against the service.
QCoro::Task<PartVerdict> checkSlice(const QString& url, const QString& partial, qint64 first, qint64 count) {
    const std::optional<QByteArray> ours = localSlice(partial, first, count);
    if (!ours)
        co_return PartVerdict::Unknown;
    const Slice theirs = co_await remoteSlice(url, first, count);
    if (theirs.status == 416 && first > 0)
        co_return PartVerdict::Differs; // the package ends before this part does
    if (theirs.status != 206 || !theirs.whole)
        co_return PartVerdict::Unknown;
    // fewer bytes than asked for: the package ends inside the part
    co_return theirs.bytes == *ours ? PartVerdict::Matches : PartVerdict::Differs;
}

} // namespace

QCoro::Task<PartVerdict> checkPart(QString url, QString partial, qint64 size) {
    if (size <= 0)
        co_return PartVerdict::Matches;
    const qint64 head = std::min(size, kCheckBytes);
    const PartVerdict first = co_await checkSlice(url, partial, 0, head);
    if (first != PartVerdict::Matches || size <= head)
        co_return first;
    const qint64 tail = std::min(size - head, kCheckBytes);
    co_return co_await checkSlice(url, partial, size - tail, tail);
}

} // namespace kes::update
