#include "app/shell/line_group.h"

#include <array>

namespace kes {

QString groupOf(const QString& region, const QString& id) {
    if (!region.isEmpty())
        return region;
    struct Prefix {
        QLatin1String prefix;
        const char16_t* group;
    };
    static constexpr std::array<Prefix, 4> kPrefixes{{
        {QLatin1String("hk"), u"香港"},
        {QLatin1String("us"), u"美国"},
        {QLatin1String("jp"), u"日本"},
        {QLatin1String("sg"), u"新加坡"},
    }};
    for (const Prefix& p : kPrefixes)
        if (id.startsWith(p.prefix))
            return QString::fromUtf16(p.group);
    return QStringLiteral("其他地区");
}

} // namespace kes
