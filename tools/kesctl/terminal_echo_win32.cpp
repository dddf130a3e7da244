#include "tools/kesctl/terminal_echo.h"

#include <windows.h>

namespace kesctl {

namespace {
DWORD& savedMode() {
    static DWORD mode = 0;
    return mode;
}
} // namespace

TerminalEchoOff::TerminalEchoOff() {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    terminal_ = in != INVALID_HANDLE_VALUE && GetConsoleMode(in, &savedMode());
    if (terminal_)
        SetConsoleMode(in, savedMode() & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
}

TerminalEchoOff::~TerminalEchoOff() {
    if (terminal_)
        SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), savedMode());
}

} // namespace kesctl
