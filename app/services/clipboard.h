#pragma once
// The system clipboard, behind a seam: the application puts text on the desktop's clipboard,
// kesctl and tests see what would be copied.
#include <QString>
#include <functional>

namespace kes {

class Clipboard {
  public:
    using Handler = std::function<void(const QString&)>;

    // Puts `text` on the clipboard as plain text; false when there is no clipboard.
    static bool setText(const QString& text);
    static void setHandler(Handler handler);
    static bool hasHandler();
};

} // namespace kes
