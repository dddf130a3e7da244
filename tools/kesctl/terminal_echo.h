#pragma once
// Turns off the echo of a terminal on stdin while it lives (a typed password stays unseen).
// Does nothing when stdin is not a terminal. One at a time.
namespace kesctl {

class TerminalEchoOff {
  public:
    TerminalEchoOff();
    ~TerminalEchoOff();
    TerminalEchoOff(const TerminalEchoOff&) = delete;
    TerminalEchoOff& operator=(const TerminalEchoOff&) = delete;
    bool isTerminal() const { return terminal_; }

  private:
    bool terminal_ = false;
};

} // namespace kesctl
