#pragma once
// The two sing-box processes the host may run, each recorded by a process-id file in the
// component folder: the fallback proxy (a direct child) and the elevated one.
#include "host/core/elevated_run.h"

#include <string>
#include <string_view>

namespace kes::host {

inline constexpr std::string_view kProxyConfName = "singbox-proxy.json";
inline constexpr std::string_view kProxyPidName = "singbox-proxy.pid";
inline constexpr std::string_view kElevatedConfName = "singbox.json";
inline constexpr std::string_view kElevatedPidName = "singbox.pid";
inline constexpr std::string_view kTaskkillExe = "taskkill.exe";

// 0 for a missing file, an empty one, or one that does not start with a number.
ProcessId readPidFile(Platform& p, const std::string& path);
bool writePidFile(Platform& p, const std::string& path, ProcessId id);
bool processAlive(Platform& p, ProcessId id);

// The live sing-box process a pid file names, or 0. The file lies in the user's folder, so the
// process must be one the host started: it runs the host's own copy of sing-box, and it started
// no later than the file was written (an id reused after ours ended names a younger process).
// A file naming any other process counts as dead, and is removed.
ProcessId recordedSingbox(Platform& p, std::string_view pidFileName);
// The process `id` lives and runs the host's own sing-box (0 never does).
bool singboxAlive(Platform& p, ProcessId id);
bool proxyProcessAlive(Platform& p);
bool elevatedSingboxAlive(Platform& p);

std::optional<ProcessId> startProxyProcess(Platform& p, const std::string& singbox, const std::string& conf);
// Watches a just-started proxy for timing::kProxyStartSettle: false as soon as it has ended.
bool proxyOutlivesItsStart(Platform& p, ProcessId id);
// Ends the recorded fallback proxy and deletes its pid file, in every case. Answers the id of
// the process it tried to end (0: none was running), so that one which survived can be seen.
ProcessId stopProxyProcess(Platform& p);
RunOutcome startElevatedSingbox(Platform& p, const std::string& singbox, const std::string& conf);
void stopElevatedSingbox(Platform& p);

} // namespace kes::host
