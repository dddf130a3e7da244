#include "host/core/singbox_processes.h"

#include "host/core/component_directory.h"
#include "host/core/host_timing.h"
#include "host/core/verified_component.h"

#include <cctype>

namespace kes::host {

namespace {
// Pid files are a few digits; anything longer is not ours.
constexpr std::size_t kPidFileMax = 64;

bool runsOurSingbox(Platform& p, ProcessId id) {
    for (const std::string& program : componentStartPaths(p, kSingboxExe))
        if (p.processes.runsProgram(id, program))
            return true;
    return false;
}

bool startedBeforeItsRecord(Platform& p, ProcessId id, const std::string& pidFile) {
    std::optional<TimePoint> started = p.processes.startTime(id);
    std::optional<TimePoint> written = p.files.modifiedTime(pidFile);
    return started && written && *started <= *written + timing::kRecordTimeLeeway;
}

std::vector<std::string> runArgs(const std::string& conf) {
    return {"run", "-c", conf};
}
} // namespace

ProcessId readPidFile(Platform& p, const std::string& path) {
    std::optional<std::string> text = p.files.readFile(path, kPidFileMax);
    if (!text)
        return 0;
    std::size_t i = 0;
    while (i < text->size() && std::isspace(static_cast<unsigned char>((*text)[i])))
        ++i;
    std::uint64_t id = 0;
    bool digits = false;
    for (; i < text->size() && std::isdigit(static_cast<unsigned char>((*text)[i])); ++i) {
        id = id * 10 + static_cast<std::uint64_t>((*text)[i] - '0');
        if (id > 0xffffffffu)
            return 0;
        digits = true;
    }
    return digits ? static_cast<ProcessId>(id) : 0;
}

bool writePidFile(Platform& p, const std::string& path, ProcessId id) {
    return p.files.writeFile(path, std::to_string(id), FilePrivacy::Normal);
}

bool processAlive(Platform& p, ProcessId id) {
    return id != 0 && p.processes.alive(id);
}

ProcessId recordedSingbox(Platform& p, std::string_view pidFileName) {
    std::string file = componentFile(p, pidFileName);
    ProcessId id = readPidFile(p, file);
    if (!processAlive(p, id))
        return 0;
    if (!runsOurSingbox(p, id) || !startedBeforeItsRecord(p, id, file)) {
        p.files.removeFile(file);
        return 0;
    }
    return id;
}

bool singboxAlive(Platform& p, ProcessId id) {
    return processAlive(p, id) && runsOurSingbox(p, id);
}

bool proxyProcessAlive(Platform& p) {
    return recordedSingbox(p, kProxyPidName) != 0;
}
bool elevatedSingboxAlive(Platform& p) {
    return recordedSingbox(p, kElevatedPidName) != 0;
}

std::optional<ProcessId> startProxyProcess(Platform& p, const std::string& singbox, const std::string& conf) {
    return p.processes.startHidden(singbox, runArgs(conf));
}

bool proxyOutlivesItsStart(Platform& p, ProcessId id) {
    for (milliseconds watched{0}; watched < timing::kProxyStartSettle; watched += timing::kProxyStartPause) {
        if (!processAlive(p, id))
            return false;
        p.clock.sleep(timing::kProxyStartPause);
    }
    return processAlive(p, id);
}

ProcessId stopProxyProcess(Platform& p) {
    ProcessId id = recordedSingbox(p, kProxyPidName);
    if (id)
        p.processes.terminate(id, 0, timing::kTerminateWait);
    p.files.removeFile(componentFile(p, kProxyPidName));
    return id;
}

RunOutcome startElevatedSingbox(Platform& p, const std::string& singbox, const std::string& conf) {
    ElevatedRun run = runElevated(p, singbox, runArgs(conf), Wait::No);
    if (run.outcome == RunOutcome::Ok && run.process)
        writePidFile(p, componentFile(p, kElevatedPidName), run.process->id());
    return run.outcome;
}

void stopElevatedSingbox(Platform& p) {
    std::string file = componentFile(p, kElevatedPidName);
    ProcessId recorded = readPidFile(p, file);
    if (recorded == 0)
        return;
    if (ProcessId id = recordedSingbox(p, kElevatedPidName)) {
        std::string taskkill = joinPath(p.paths.systemDirectory(), kTaskkillExe);
        runElevated(p, taskkill, {"/F", "/PID", std::to_string(id)}, Wait::Yes);
    }
    p.files.removeFile(file);
}

} // namespace kes::host
