#pragma once
// Input for the test driver, made as the window system would hand it to the window: mouse
// moves, presses and releases at a point, wheel turns, key presses and releases with their
// text. They go through the window's own delivery, so they reach what a user's would (an item
// under a modal popup does not get them).
#include <QKeySequence>
#include <QPointF>
#include <QString>

class QEvent;
class QQuickWindow;

namespace kes {

class UserInput {
  public:
    explicit UserInput(QQuickWindow* window) : window_(window) {}

    // Moves to the point (window coordinates) and clicks the left button there.
    void click(QPointF at);
    // Turns the wheel at the point: `notches` > 0 towards the end of the content (down or right).
    void wheel(QPointF at, int notchesDown, int notchesRight);
    // Each character (code point) as a key press and release carrying it as its text.
    void type(const QString& text);
    // Each combination of the sequence, pressed and released with its modifiers.
    void keys(const QKeySequence& sequence);

  private:
    void send(QEvent& event);
    ulong timestamp();

    QQuickWindow* window_;
    ulong lastTimestamp_ = 0;
};

} // namespace kes
