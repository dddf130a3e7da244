#include "app/services/component_download.h"

#include "app/services/download_sink.h"
#include "app/services/kernel_error.h"
#include "app/services/log/log_categories.h"
#include "app/services/net/body_receive.h"
#include "app/services/net/file_transfer.h"
#include "app/services/net/network.h"
#include "app/services/net/network_reason.h"
#include "app/services/net/transfer_head.h"
#include "app/services/stream_digests.h"
#include "app/timing.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkReply>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace kes {

namespace {

struct Timeout {};
struct Failure {
    QString text;
};

std::filesystem::path fsPath(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

QCoro::Task<void> fetch(const ComponentSpec& component, const std::function<void(double)>& onProgress,
                        const QString& partPath, const QString& target) {
    // What the sink touches outlives the transfer: the sink runs on the transfer's thread until
    // the transfer has ended or is gone.
    QFile part(partPath);
    StreamDigests digest({.md5 = false, .sha256 = true}); // beside the transfer, on a thread of its own
    DownloadSink sink(part, digest);
    net::FileTransfer transfer(QNetworkRequest(QUrl(component.url))); // TLS as its engine needs

    const std::chrono::milliseconds responseLimit = time::scaled(timing::kComponentResponse);
    if (!co_await net::headWithin(transfer, responseLimit))
        throw Timeout{};

    const int status = transfer.status();
    if (status == 0)
        throw Failure{net::networkReason(transfer.error())};
    if (status != 200)
        throw KernelError(component.label + QStringLiteral("下载失败（HTTP ") + QString::number(status) +
                          QStringLiteral("），请稍后重试"));

    const qint64 declared = transfer.declaredLength();
    const qint64 total = declared >= 0 ? declared : component.minimumSize;
    if (total > component.maximumSize)
        throw KernelError(component.label + QStringLiteral("校验失败，请重试"));

    if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw Failure{net::kFileNotWritable};

    const net::ReceiveLimits limits{time::scaled(timing::kComponentSilence), component.maximumSize};
    const net::Received end = co_await net::receive(transfer, sink, limits, [&](qint64 received) {
        if (total > 0 && onProgress)
            onProgress(std::clamp(static_cast<double>(received) / static_cast<double>(total), 0.0, 1.0));
    });
    if (end == net::Received::Silent)
        throw Timeout{};
    if (end == net::Received::TooLarge)
        throw KernelError(component.label + QStringLiteral("校验失败，请重试"));
    if (end == net::Received::WriteFailed)
        throw Failure{net::kFileNotWritable};
    if (transfer.error() != QNetworkReply::NoError)
        throw Failure{net::networkReason(transfer.error())};
    const qint64 received = sink.count();

    if (!sink.flush() || !part.flush())
        throw Failure{net::kFileNotWritable};
    part.close();
    if (part.error() != QFileDevice::NoError)
        throw Failure{net::kFileNotWritable};

    if (received < component.minimumSize)
        throw KernelError(component.label + QStringLiteral("下载不完整，请重试"));
    if (digest.result().sha256 != component.expectedSha256)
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
    QElapsedTimer took;
    took.start();
    qCInfo(logs::component).noquote()
        << "downloading" << component.fileName << "from" << QUrl(component.url).path() << "to" << target;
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
    if (failure) {
        qCInfo(logs::component).noquote()
            << component.fileName << "failed after" << took.elapsed() << "ms:" << failure->message();
        throw *failure;
    }
    qCInfo(logs::component).noquote()
        << component.fileName << "in place, digest checked, after" << took.elapsed() << "ms";
}

} // namespace kes
