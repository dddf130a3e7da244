#include "app/services/url_opener.h"

namespace kes {

namespace {
UrlOpener::Handler& handler() {
    static UrlOpener::Handler h;
    return h;
}
} // namespace

std::optional<QUrl> UrlOpener::openable(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    return url;
}

bool UrlOpener::open(const QString& text) {
    const auto url = openable(text);
    if (!url || !handler())
        return false;
    handler()(*url);
    return true;
}

void UrlOpener::setHandler(Handler h) {
    handler() = std::move(h);
}

bool UrlOpener::hasHandler() {
    return static_cast<bool>(handler());
}

} // namespace kes
