#include "host/main/startup.h"

#include <algorithm>

namespace kes::host {

std::vector<std::string> withoutElevatedSwitch(const std::vector<std::string>& args) {
    std::vector<std::string> out;
    std::copy_if(args.begin(), args.end(), std::back_inserter(out),
                 [](const std::string& a) { return a != kElevatedSwitch && a != kMinimizedSwitch; });
    return out;
}

Startup decideStartup(const std::vector<std::string>& args, Elevation& elevation, Paths& paths) {
    const bool marked = std::find(args.begin(), args.end(), kElevatedSwitch) != args.end();
    const bool minimized = std::find(args.begin(), args.end(), kMinimizedSwitch) != args.end();
    if (!marked && !elevation.processElevated()) {
        const std::string self = paths.executablePath();
        std::vector<std::string> relaunchArgs{std::string(kElevatedSwitch)};
        if (minimized)
            relaunchArgs.emplace_back(kMinimizedSwitch);
        if (!self.empty() && elevation.relaunchElevated(self, relaunchArgs) == ElevatedStart::Status::Started)
            return {true, {}, false};
    }
    return {false, withoutElevatedSwitch(args), minimized};
}

} // namespace kes::host
