#pragma once
#include "host/platform/platform.h"

namespace kes::host::standin {

class PosixProcesses final : public Processes {
  public:
    std::optional<ProcessId> startHidden(const std::string& program,
                                         const std::vector<std::string>& args) override;
    bool alive(ProcessId id) override;
    bool runsProgram(ProcessId id, const std::string& program) override;
    std::optional<TimePoint> startTime(ProcessId id) override;
    bool terminate(ProcessId id, std::uint32_t exitCode, milliseconds limit) override;
};

// A child we started and may wait for.
class ChildProcess final : public ProcessHandle {
  public:
    explicit ChildProcess(ProcessId id) : id_(id) {}
    ProcessId id() const override { return id_; }
    std::optional<std::uint32_t> waitForExit(milliseconds limit) override;

  private:
    ProcessId id_;
};

} // namespace kes::host::standin
