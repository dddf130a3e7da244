#pragma once
// The start-up decisions of the host program that need no window: whether this process gives
// way to an elevated copy of itself, and which arguments the library receives.
#include "host/platform/platform.h"

#include <string>
#include <string_view>
#include <vector>

namespace kes::host {

// Marks a process that the host itself started elevated; compared as a whole argument.
inline constexpr std::string_view kElevatedSwitch = "--kes-elevated";
// kMinimizedSwitch (logon_start.h), the start at sign-in, is passed on to the elevated copy.

struct Startup {
    // An elevated copy was started: this process ends at once with exit code 0.
    bool relaunched = false;
    // What the library's entry point receives: the arguments without the host's switches.
    std::vector<std::string> appArguments;
    // The window stays hidden after its first frame.
    bool minimized = false;
};

// Without the elevated switch and without administrator rights, starts the program again
// elevated with only that switch and the minimized one when given (nothing else is passed on); a
// declined or failed start goes on here, unelevated. With the switch no check is made.
Startup decideStartup(const std::vector<std::string>& args, Elevation& elevation, Paths& paths);

// The arguments without the elevated and the minimized switches.
std::vector<std::string> withoutElevatedSwitch(const std::vector<std::string>& args);

} // namespace kes::host
