#include "tools/kesctl/terminal_echo.h"

#include <termios.h>
#include <unistd.h>

namespace kesctl {

namespace {
termios& savedState() {
    static termios state{};
    return state;
}
} // namespace

TerminalEchoOff::TerminalEchoOff() {
    terminal_ = ::isatty(STDIN_FILENO) == 1 && ::tcgetattr(STDIN_FILENO, &savedState()) == 0;
    if (!terminal_)
        return;
    termios quiet = savedState();
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
}

TerminalEchoOff::~TerminalEchoOff() {
    if (terminal_)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &savedState());
}

} // namespace kesctl
