#pragma once
// A wide command line split by the system's rules (CommandLineToArgvW), each element as UTF-8:
// at most 32,767 characters each; one that is not valid UTF-16 becomes "".
#include <string>
#include <vector>

namespace kes::host::win32 {

std::vector<std::string> splitCommandLine(const wchar_t* commandLine);

} // namespace kes::host::win32
