#include "host/platform/win32/win32_command_line.h"

// windows.h first: the other Windows headers need its types.
#include <windows.h>

#include <shellapi.h>

namespace kes::host::win32 {

namespace {
constexpr int kMaxArgument = 32767;

std::string strictUtf8(const wchar_t* text) {
    int length = static_cast<int>(wcsnlen(text, kMaxArgument));
    if (length == 0)
        return {};
    int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, out.data(), size, nullptr, nullptr);
    return out;
}
} // namespace

std::vector<std::string> splitCommandLine(const wchar_t* commandLine) {
    std::vector<std::string> args;
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(commandLine, &count);
    if (!argv)
        return args;
    for (int i = 0; i < count; ++i)
        args.push_back(strictUtf8(argv[i]));
    LocalFree(argv);
    return args;
}

} // namespace kes::host::win32
