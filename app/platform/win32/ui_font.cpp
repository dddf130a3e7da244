#include "app/platform/ui_font.h"

#include <QFont>
#include <QGuiApplication>

namespace kes::platform {

void useClientFont() {
    // Windows' own UI faces: Latin in Segoe UI, Chinese in Microsoft YaHei UI (the older name
    // last, for systems that have only that). Nothing is shipped with the client.
    QFont font = QGuiApplication::font();
    font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Microsoft YaHei UI"),
                      QStringLiteral("Microsoft YaHei")});
    QGuiApplication::setFont(font);
}

} // namespace kes::platform
