#include "app/services/kernel.h"

#include "app/services/component_download.h"
#include "app/services/kernel_error.h"
#include "app/services/vpn_channel.h"

#include <QDir>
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
    if (vpn::isTrue(answer))
        co_return true;
    const auto directory = co_await dir();
    co_return directory&& QFileInfo(componentPath(*directory, component.fileName)).isFile();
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
