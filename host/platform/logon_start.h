#pragma once
// Starting the program when the user signs in, without an elevation prompt each time: on
// Windows a Task Scheduler task of the current user, run at log-on with the highest rights it
// has (registered by the elevated host); on the Linux stand-in an XDG autostart entry.
#include <string>
#include <string_view>
#include <vector>

namespace kes::host {

// The task's name in the scheduler's root folder; the uninstaller removes it by this name.
inline constexpr const char* kLogonTaskName = "Kestrel";
// What the program is started with there: the window hidden, the tray shown. Compared as a whole
// argument.
inline constexpr std::string_view kMinimizedSwitch = "--minimized";

class LogonStart {
  public:
    virtual ~LogonStart() = default;
    // Registers, or replaces, the start of `program` with `args` at the user's sign-in; false
    // when the system refused.
    virtual bool enable(const std::string& program, const std::vector<std::string>& args) = 0;
    // Removes it; true also when there was none.
    virtual bool disable() = 0;
    // What is registered now: the program and its arguments, or an empty program for none.
    struct Entry {
        std::string program;
        std::vector<std::string> args;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    virtual Entry registered() = 0;
};

// The operating system's own (Win32, or the stand-in's).
LogonStart& systemLogonStart();

} // namespace kes::host
