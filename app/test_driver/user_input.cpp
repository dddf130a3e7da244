#include "app/test_driver/user_input.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QWheelEvent>

namespace kes {

namespace {

constexpr int kWheelNotch = 120; // the angle of one wheel notch, in eighths of a degree

// The key a character is typed with, where there is one (letters, digits, punctuation);
// other characters (CJK) come with their text only, as an input method delivers them.
int keyOf(char32_t c) {
    if (c >= 'a' && c <= 'z')
        return Qt::Key_A + static_cast<int>(c - 'a');
    if (c >= 0x20 && c < 0x7f)
        return static_cast<int>(c);
    return Qt::Key_unknown;
}

} // namespace

ulong UserInput::timestamp() {
    // Strictly increasing, so no two events look simultaneous to the window.
    const auto now = static_cast<ulong>(QDateTime::currentMSecsSinceEpoch());
    lastTimestamp_ = now > lastTimestamp_ ? now : lastTimestamp_ + 1;
    return lastTimestamp_;
}

void UserInput::send(QEvent& event) {
    if (auto* input = dynamic_cast<QInputEvent*>(&event))
        input->setTimestamp(timestamp());
    QGuiApplication::sendEvent(window_, &event);
}

void UserInput::click(QPointF at) {
    const QPointF global = window_->mapToGlobal(at);
    QMouseEvent move(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    send(move);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    send(press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    send(release);
}

void UserInput::wheel(QPointF at, int notchesDown, int notchesRight) {
    const QPointF global = window_->mapToGlobal(at);
    QMouseEvent move(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    send(move);
    QWheelEvent turn(at, global, QPoint(), QPoint(-notchesRight * kWheelNotch, -notchesDown * kWheelNotch),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    send(turn);
}

void UserInput::type(const QString& text) {
    for (char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        const int key = keyOf(c);
        const Qt::KeyboardModifiers mods = (c >= 'A' && c <= 'Z') ? Qt::ShiftModifier : Qt::NoModifier;
        QKeyEvent press(QEvent::KeyPress, key, mods, one);
        send(press);
        QKeyEvent release(QEvent::KeyRelease, key, mods, one);
        send(release);
    }
}

void UserInput::keys(const QKeySequence& sequence) {
    for (int i = 0; i < sequence.count(); ++i) {
        const QKeyCombination combination = sequence[i];
        const int key = combination.key();
        const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
        // The text a key carries, as the keyboard gives it: Return a carriage return, Tab a tab;
        // none with Ctrl or Alt held.
        QString text;
        if (!(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                text = QStringLiteral("\r");
            else if (key == Qt::Key_Tab)
                text = QStringLiteral("\t");
            else if (key == Qt::Key_Backspace)
                text = QStringLiteral("\b");
            else if (key == Qt::Key_Escape)
                text = QString(QChar(0x1b));
            else if (key == Qt::Key_Space)
                text = QStringLiteral(" ");
            else if (key >= 0x21 && key < 0x7f)
                text = (mods & Qt::ShiftModifier) ? QString(QChar(key)) : QString(QChar(key)).toLower();
        }
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        send(press);
        QKeyEvent release(QEvent::KeyRelease, key, mods, text);
        send(release);
    }
}

} // namespace kes
