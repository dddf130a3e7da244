#include "app/startup/desktop_seams.h"

#include "app/services/clipboard.h"
#include "app/services/url_opener.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

namespace kes {

void installDesktopSeams() {
    if (!UrlOpener::hasHandler())
        UrlOpener::setHandler([](const QUrl& url) { QDesktopServices::openUrl(url); });
    if (!Clipboard::hasHandler())
        Clipboard::setHandler([](const QString& text) {
            if (QClipboard* board = QGuiApplication::clipboard())
                board->setText(text);
        });
}

} // namespace kes
