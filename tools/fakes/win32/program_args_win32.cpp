#include "program_args.h"

#include "host/platform/win32/win32_command_line.h"

#include <windows.h>

namespace kes::fakes {

std::vector<std::string> programArguments(int, char**) {
    return host::win32::splitCommandLine(GetCommandLineW());
}

} // namespace kes::fakes
