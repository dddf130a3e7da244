#include "app/services/kernel.h"

#include "common/digest.h"
#include "app/services/component_download.h"
#include "app/services/kernel_error.h"
#include "app/services/vpn_channel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kes {

namespace {

// Handed out by copy only: a coroutine's co_return may move from what it is given.
std::optional<QString>& cachedDir() {
    static std::optional<QString> dir;
    return dir;
}

std::optional<QString> localFallbackDir() {
    const QString base = qEnvironmentVariable("LOCALAPPDATA");
    if (base.isEmpty())
        return std::nullopt;
    const QString dir = componentPath(base, QStringLiteral("Kestrel"));
    if (!QDir().mkpath(dir))
        return std::nullopt;
    return dir;
}

// The component folder is writable by any program the user runs: a file there counts only when
// it is the exact build this client expects, so a damaged or replaced one is downloaded again.
bool isExpectedBuild(const QString& path, const QString& expectedSha256) {
    QFile f(path);
    if (expectedSha256.isEmpty() || !f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    platform::Sha256 digest;
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (qint64 n = f.read(chunk.data(), chunk.size()); n != 0; n = f.read(chunk.data(), chunk.size())) {
        if (n < 0)
            return false;
        digest.update(chunk.constData(), static_cast<std::size_t>(n));
    }
    return QString::fromStdString(digest.final()) == expectedSha256;
}

} // namespace

QCoro::Task<std::optional<QString>> Kernel::dir() {
    if (cachedDir()) {
        std::optional<QString> known = cachedDir();
        co_return known;
    }
    vpn::Call call = vpn::call::plain(vpn::Method::KernelDir);
    const auto answer = co_await vpnChannel().invoke(std::move(call));
    if (std::optional<std::string> text = vpn::textOf(answer)) {
        const QString dir = QString::fromStdString(*text);
        if (!dir.trimmed().isEmpty()) {
            cachedDir() = dir;
            co_return dir;
        }
    }
    std::optional<QString> fallback = localFallbackDir();
    if (fallback)
        cachedDir() = fallback;
    co_return fallback;
}

QCoro::Task<bool> Kernel::isReady(ComponentKind kind) {
    const ComponentSpec component = componentSpec(kind);
    vpn::Call call = vpn::call::plain(component.readinessQuery);
    const auto answer = co_await vpnChannel().invoke(std::move(call));
    const auto directory = co_await dir();
    // The host takes a file in the component folder before any other: that one must be genuine.
    const QString file = directory ? componentPath(*directory, component.fileName) : QString();
    if (directory && QFileInfo(file).isFile())
        co_return isExpectedBuild(file, component.expectedSha256);
    co_return vpn::isTrue(answer);
}

QCoro::Task<bool> Kernel::ready() {
    return isReady(ComponentKind::Tunnel);
}
QCoro::Task<bool> Kernel::singboxReady() {
    return isReady(ComponentKind::FallbackProxy);
}

QCoro::Task<void> Kernel::ensureComponent(ComponentKind kind, std::function<void(double)> onProgress) {
    if (co_await isReady(kind))
        co_return;
    const auto directory = co_await dir();
    if (!directory)
        throw KernelError(QStringLiteral("找不到可写的安装目录，请把软件解压到 D 盘或桌面后重试"));
    const ComponentSpec component = componentSpec(kind);
    QString target = componentPath(*directory, component.fileName);
    co_await downloadComponent(component, std::move(onProgress), std::move(target));
}

QCoro::Task<void> Kernel::ensure(std::function<void(double)> onProgress) {
    return ensureComponent(ComponentKind::Tunnel, std::move(onProgress));
}
QCoro::Task<void> Kernel::ensureSingbox(std::function<void(double)> onProgress) {
    return ensureComponent(ComponentKind::FallbackProxy, std::move(onProgress));
}

void Kernel::forgetDirectory() {
    cachedDir().reset();
}

} // namespace kes
