#pragma once
// Links the client hands to the system's browser (the cashier page, the web site, the terms).
// Only absolute http and https URLs are handed on: a service reply or a build setting naming
// file:, javascript: or a settings page of the system must never reach the shell. What "hand on"
// means is replaceable: the desktop's default browser in the application, a printer in kesctl,
// a recorder or a real browser in tests.
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace kes {

class UrlOpener {
  public:
    using Handler = std::function<void(const QUrl&)>;

    // The URL `text` names when it may be opened: it parses strictly, is absolute, and its
    // scheme is http or https with a host.
    static std::optional<QUrl> openable(const QString& text);

    // Hands `text` to the handler when openable; false when refused or no handler is set.
    // A handler's exception passes through.
    static bool open(const QString& text);

    // nullptr-like (empty) handler: nothing is opened.
    static void setHandler(Handler handler);
    static bool hasHandler();
};

} // namespace kes
