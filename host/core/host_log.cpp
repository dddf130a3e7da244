#include "host/core/host_log.h"

#include "host/core/component_directory.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace kes::host {

namespace {
struct Log {
    std::unique_ptr<LogSink> sink;
    std::string absence;
};

std::once_flag started;
Log& theLog() {
    static Log log;
    return log;
}
// Set once, after the log is made; calls on the platform thread read it.
std::atomic<bool> ready{false};
} // namespace

void startHostLog(Platform& p) {
    std::call_once(started, [&p] {
        Log& log = theLog();
        std::optional<std::string> dir;
        if (p.elevation.processElevated()) {
            dir = protectedDirectory(p);
            if (!dir)
                log.absence = "the host runs elevated and its protected folder cannot be used";
        } else if (std::string user = componentDirectory(p); canWriteIn(p, user)) {
            dir = std::move(user);
        } else {
            log.absence = "the user's data folder " + user + " cannot be written";
        }
        if (dir) {
            log.sink = std::make_unique<LogSink>(*dir, std::string(kHostLogStem));
            log.absence.clear();
        }
        ready.store(true, std::memory_order_release);
    });
}

void logHost(std::string_view category, std::string_view message) {
    if (!ready.load(std::memory_order_acquire))
        return;
    if (LogSink* sink = theLog().sink.get())
        sink->write(category, message);
}

HostLogState hostLogState() {
    if (!ready.load(std::memory_order_acquire))
        return {{}, "the host's log was not started"};
    const Log& log = theLog();
    if (!log.sink)
        return {{}, log.absence};
    HostLogState state{log.sink->files(), log.sink->failure()};
    if (state.files.empty() && state.absence.empty())
        state.absence = "the host has written no line yet";
    return state;
}

} // namespace kes::host
