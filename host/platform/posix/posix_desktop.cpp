// The Linux stand-in has no console rule, COM or window frame of its own: the arguments are
// argv, the rest does nothing.
#include "host/platform/desktop.h"

namespace kes::host {

std::vector<std::string> processArguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    return args;
}

void attachConsole() {}
void enterUiThread() {}
void leaveUiThread() {}
void setDarkTitleBar(NativeWindow, bool) {}
void setCloaked(NativeWindow, bool) {}
void useProgramIcon(NativeWindow) {}
bool isColourChange(std::string_view, const void*) {
    return false;
}

} // namespace kes::host
