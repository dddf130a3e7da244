#pragma once
// The host's error answers: a code of the contract (channel/vpn_contract.h) and a message that
// is a base text followed by the fixed marker in square brackets.
#include "channel/envelope.h"

#include <string>
#include <string_view>

namespace kes::host {

inline constexpr std::string_view kErrorMarker = "KES_CH_3_0_PROXY";

namespace text {
inline constexpr std::string_view kConfRequired = "conf string required";
inline constexpr std::string_view kTunnelConfIo = "无法写入隧道配置，请检查磁盘权限";
inline constexpr std::string_view kNoKernel = "隧道内核未就绪";
inline constexpr std::string_view kUacCancelled = "已取消管理员授权";
inline constexpr std::string_view kSingboxJsonRequired = "sing-box json required";
inline constexpr std::string_view kNoFallbackKernel = "备用隧道内核未就绪";
inline constexpr std::string_view kFallbackConfIo = "无法写入备用通道配置";
inline constexpr std::string_view kLaunchFailed = "备用通道启动失败";
inline constexpr std::string_view kBadCall = "malformed method call";
inline constexpr std::string_view kPortRequired = "port 1-65535 required";
inline constexpr std::string_view kOnRequired = "on (true or false) required";
} // namespace text

// "<base> [KES_CH_3_0_PROXY]"
std::string errorMessage(std::string_view base);
Answer errorAnswer(std::string_view code, std::string_view base);

} // namespace kes::host
