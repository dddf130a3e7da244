#pragma once
#include "host/platform/platform.h"

#include <windows.h>

namespace kes::host::win32 {

class Win32Processes final : public Processes {
  public:
    std::optional<ProcessId> startHidden(const std::string& program,
                                         const std::vector<std::string>& args) override;
    bool alive(ProcessId id) override;
    bool runsProgram(ProcessId id, const std::string& program) override;
    std::optional<TimePoint> startTime(ProcessId id) override;
    bool terminate(ProcessId id, std::uint32_t exitCode, milliseconds limit) override;
};

// Owns a process handle (closed on destruction).
class Win32ProcessHandle final : public ProcessHandle {
  public:
    explicit Win32ProcessHandle(HANDLE process) : process_(process) {}
    ~Win32ProcessHandle() override;
    Win32ProcessHandle(const Win32ProcessHandle&) = delete;
    Win32ProcessHandle& operator=(const Win32ProcessHandle&) = delete;
    ProcessId id() const override;
    std::optional<std::uint32_t> waitForExit(milliseconds limit) override;

  private:
    HANDLE process_;
};

} // namespace kes::host::win32
