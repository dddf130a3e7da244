#include "app/services/component_download.h"

#include "app/platform/sha256.h"
#include "app/services/kernel_error.h"
#include "app/services/net/network.h"
#include "app/services/net/network_reason.h"
#include "app/services/wakeup.h"
#include "app/timing.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace kes {

namespace {

struct Timeout {};
struct Failure {
    QString text;
};

// The client and its reply are released with deleteLater: the coroutine may be running
// inside one of the reply's own signals.
struct Transfer {
    QPointer<QNetworkAccessManager> client = new QNetworkAccessManager();
    QPointer<QNetworkReply> reply;
    ~Transfer() {
        if (reply) {
            reply->disconnect();
            if (!reply->isFinished())
                reply->abort();
        }
        if (client)
            client->deleteLater();
    }
};

constexpr qint64 kPieceSize = 256 * 1024;
// Caps what the network layer holds for us, so a fast server cannot swell our memory when the
// disk is slower than the wire.
constexpr qint64 kReplyBufferSize = 1024 * 1024;

bool hasBegun(QNetworkReply* reply) {
    return reply->isFinished() || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

std::filesystem::path fsPath(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

QCoro::Task<void> fetch(const ComponentSpec& component, const std::function<void(double)>& onProgress,
                        const QString& partPath, const QString& target) {
    Transfer transfer;
    QNetworkRequest request = net::request(QUrl(component.url));
    transfer.reply = transfer.client->get(request);
    QNetworkReply* reply = transfer.reply;
    reply->setReadBufferSize(kReplyBufferSize);
    // Headers, data or the end of the body: any of them is news for the waits below.
    Wakeup waker;
    for (auto signal : {&QNetworkReply::metaDataChanged, &QNetworkReply::finished})
        QObject::connect(reply, signal, &waker, &Wakeup::notify);
    QObject::connect(reply, &QIODevice::readyRead, &waker, &Wakeup::notify);

    QDeadlineTimer responseDeadline(time::scaled(timing::kComponentResponse));
    while (!hasBegun(reply)) {
        if (responseDeadline.hasExpired())
            throw Timeout{};
        const auto left = std::chrono::milliseconds(std::max<qint64>(1, responseDeadline.remainingTime()));
        co_await waker.wait(left);
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw Failure{net::networkReason(reply->error())};
    if (status.toInt() != 200)
        throw KernelError(component.label + QStringLiteral("下载失败（HTTP ") +
                          QString::number(status.toInt()) + QStringLiteral("），请稍后重试"));

    const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
    const qint64 total = declared.isValid() ? declared.toLongLong() : component.minimumSize;
    if (total > component.maximumSize)
        throw KernelError(component.label + QStringLiteral("校验失败，请重试"));

    QFile part(partPath);
    if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Failure{net::kFileNotWritable};

    platform::Sha256 digest;
    std::vector<char> piece(kPieceSize);
    qint64 received = 0;
    const auto silence = time::scaled(timing::kComponentSilence);
    for (;;) {
        const bool finished = reply->isFinished();
        while (reply->bytesAvailable() > 0) {
            const qint64 n = reply->read(piece.data(), kPieceSize);
            if (n <= 0)
                break;
            if (received + n > component.maximumSize)
                throw KernelError(component.label + QStringLiteral("校验失败，请重试"));
            if (part.write(piece.data(), n) != n)
                throw Failure{net::kFileNotWritable};
            digest.update(piece.data(), static_cast<std::size_t>(n));
            received += n;
            if (total > 0 && onProgress)
                onProgress(std::clamp(static_cast<double>(received) / static_cast<double>(total), 0.0, 1.0));
        }
        if (finished)
            break;
        if (!co_await waker.wait(silence) && !reply->isFinished() && reply->bytesAvailable() == 0)
            throw Timeout{};
    }
    if (reply->error() != QNetworkReply::NoError)
        throw Failure{net::networkReason(reply->error())};

    if (!part.flush())
        throw Failure{net::kFileNotWritable};
    part.close();
    if (part.error() != QFileDevice::NoError)
        throw Failure{net::kFileNotWritable};

    if (received < component.minimumSize)
        throw KernelError(component.label + QStringLiteral("下载不完整，请重试"));
    if (QString::fromStdString(digest.final()) != component.expectedSha256)
        throw KernelError(component.label + QStringLiteral("校验失败，请重试"));

    // The host starts the file as a program. A rename that replaces atomically keeps any old
    // component in place until the new one is whole.
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                      QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                      QFileDevice::ExeOther;
    std::error_code ec;
    if (!QFile::setPermissions(partPath, mode))
        throw KernelError(component.label +
                          QStringLiteral("写入失败，可能被杀毒软件拦截，请临时关闭防护后重试"));
    std::filesystem::rename(fsPath(partPath), fsPath(target), ec);
    if (ec)
        throw KernelError(component.label +
                          QStringLiteral("写入失败，可能被杀毒软件拦截，请临时关闭防护后重试"));
}

} // namespace

QCoro::Task<void> downloadComponent(ComponentSpec component, std::function<void(double)> onProgress,
                                    QString target) {
    const QString partPath = target + QStringLiteral(".part");
    std::optional<KernelError> failure;
    try {
        co_await fetch(component, onProgress, partPath, target);
    } catch (const KernelError& e) {
        failure = e;
    } catch (const Timeout&) {
        failure = KernelError(component.label + QStringLiteral("下载超时，请检查网络后重试"));
    } catch (const Failure& e) {
        failure = KernelError(component.label + QStringLiteral("准备失败：") + e.text);
    } catch (const std::exception& e) {
        (void)e; // its text is not for the user
        failure = KernelError(component.label + QStringLiteral("准备失败：未知错误"));
    }
    QFile::remove(partPath); // best effort
    if (failure)
        throw *failure;
}

} // namespace kes
