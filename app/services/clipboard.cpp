#include "app/services/clipboard.h"

namespace kes {

namespace {
Clipboard::Handler& handler() {
    static Clipboard::Handler h;
    return h;
}
} // namespace

bool Clipboard::setText(const QString& text) {
    if (!handler())
        return false;
    handler()(text);
    return true;
}

void Clipboard::setHandler(Handler h) {
    handler() = std::move(h);
}

bool Clipboard::hasHandler() {
    return static_cast<bool>(handler());
}

} // namespace kes
