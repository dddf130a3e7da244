#include "app/services/vpn.h"

#include "app/services/local_proxy.h"
#include "app/services/vpn_channel.h"
#include "app/timing.h"

#include <map>
#include <string>

namespace kes {

namespace {

struct MessageTable {
    std::optional<QString> notTrue;       // answered, but not the value true
    std::optional<QString> timedOut;      // no answer within the limit (only with a limit)
    std::map<std::string, QString> codes; // platform errors with a fixed text
    std::optional<QString> emptyMessage;  // platform error of another code without a message
    std::optional<QString> noHandler;     // not implemented
};

const MessageTable& connectTable() {
    static const MessageTable t{
        QStringLiteral("隧道服务未能启动"),
        QStringLiteral("切换超时，请重新点击线路重试"),
        {{std::string(vpn::code::kBadArgs), QStringLiteral("配置下发异常，请重试")},
         {std::string(vpn::code::kUacCancelled), QStringLiteral("已取消管理员授权，连接需要允许管理员权限")},
         {std::string(vpn::code::kNoKernel), QStringLiteral("隧道组件未就绪，请重新点击连接以下载")},
         {std::string(vpn::code::kConfIo), QStringLiteral("无法写入隧道配置，请检查磁盘权限")}},
        QStringLiteral("隧道启动失败"),
        QStringLiteral("当前平台缺少 VPN 引擎，请重新安装最新版"),
    };
    return t;
}

const MessageTable& connectProxyTable() {
    static const MessageTable t{
        QStringLiteral("备用通道未能启动"),
        std::nullopt,
        {{std::string(vpn::code::kNoFallbackKernel), QStringLiteral("备用隧道组件未就绪")},
         {std::string(vpn::code::kConfIo), QStringLiteral("无法写入备用通道配置")}},
        QStringLiteral("备用通道启动失败"),
        QStringLiteral("当前版本不支持备用通道，请更新客户端"),
    };
    return t;
}

const MessageTable& disconnectTable() {
    static const MessageTable t{
        std::nullopt,
        QStringLiteral("停止超时，请稍后查看系统 VPN 状态"),
        {},
        std::nullopt,
        QStringLiteral("当前平台缺少 VPN 引擎"),
    };
    return t;
}

// The message for an outcome that is not the value true.
std::optional<QString> messageFor(const MessageTable& table, const std::optional<Answer>& answer) {
    if (!answer)
        return table.timedOut;
    if (answer->isNotImplemented())
        return table.noHandler;
    if (answer->isError()) {
        if (auto it = table.codes.find(answer->code); it != table.codes.end())
            return it->second;
        if (!answer->message.empty())
            return QString::fromStdString(answer->message);
        return table.emptyMessage;
    }
    return table.notTrue;
}

VpnResult resultOf(const MessageTable& table, const std::optional<Answer>& answer) {
    if (vpn::isTrue(answer))
        return {true, std::nullopt};
    return {false, messageFor(table, answer)};
}

} // namespace

QCoro::Task<VpnResult> Vpn::connect(QString conf) {
    vpn::Call call = vpn::call::connect(conf.toStdString());
    auto answer = co_await vpnChannel().invoke(std::move(call), timing::kVpnConnect);
    co_return resultOf(connectTable(), answer);
}

QCoro::Task<VpnResult> Vpn::connectProxy(QString conf) {
    vpn::Call call = vpn::call::connectProxy(conf.toStdString());
    auto answer = co_await vpnChannel().invoke(std::move(call));
    co_return resultOf(connectProxyTable(), answer);
}

QCoro::Task<bool> Vpn::setProxy() {
    vpn::Call call = vpn::call::setProxy(static_cast<std::int32_t>(localProxyPort()));
    auto answer = co_await vpnChannel().invoke(std::move(call));
    co_return vpn::isTrue(answer);
}

QCoro::Task<bool> Vpn::setLogonStart(bool on) {
    auto answer = co_await vpnChannel().invoke(vpn::call::setLogonStart(on));
    co_return vpn::isTrue(answer);
}

QCoro::Task<VpnResult> Vpn::disconnect() {
    vpn::Call call = vpn::call::plain(vpn::Method::Disconnect);
    auto answer = co_await vpnChannel().invoke(std::move(call), timing::kVpnDisconnect);
    co_return resultOf(disconnectTable(), answer);
}

QCoro::Task<std::optional<QString>> Vpn::queryStatus() {
    vpn::Call call = vpn::call::plain(vpn::Method::Status);
    auto answer = co_await vpnChannel().invoke(std::move(call));
    if (std::optional<std::string> text = vpn::textOf(answer))
        co_return QString::fromStdString(*text);
    co_return std::nullopt;
}

QCoro::Task<std::optional<vpn::SessionStats>> Vpn::stats() {
    vpn::Call call = vpn::call::plain(vpn::Method::Stats);
    auto answer = co_await vpnChannel().invoke(std::move(call), timing::kVpnStats);
    co_return vpn::statsOf(answer);
}

QCoro::Task<QString> Vpn::status() {
    auto status = co_await queryStatus();
    co_return status.value_or(QString::fromUtf8(vpn::status::kDisconnected));
}

QCoro::Task<bool> Vpn::proxyRunning() {
    vpn::Call call = vpn::call::plain(vpn::Method::ProxyRunning);
    auto answer = co_await vpnChannel().invoke(std::move(call));
    co_return vpn::isTrue(answer);
}

} // namespace kes
