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

struct Startup {
    // An elevated copy was started: this process ends at once with exit code 0.
    bool relaunched = false;
    // What the library's entry point receives: the arguments without any elevated switch.
    std::vector<std::string> appArguments;
};

// Without the switch and without administrator rights, starts the program again elevated with
// only the switch (nothing else is passed on); a declined or failed start goes on here,
// unelevated. With the switch no check is made.
Startup decideStartup(const std::vector<std::string>& args, Elevation& elevation, Paths& paths);

std::vector<std::string> withoutElevatedSwitch(const std::vector<std::string>& args);

} // namespace kes::host
