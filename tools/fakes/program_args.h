#pragma once
// The program's arguments as UTF-8 (on Windows from the wide command line: the narrow argv
// there is in the ANSI code page and loses a configuration path under a CJK user name).
#include <string>
#include <vector>

namespace kes::fakes {

std::vector<std::string> programArguments(int argc, char** argv);

} // namespace kes::fakes
