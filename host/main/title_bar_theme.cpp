#include "host/main/title_bar_theme.h"

namespace kes::host {

std::optional<bool> darkTitleBarWanted(UserRegistry& registry) {
    auto key = registry.open(kPersonalizeKey, KeyAccess::Query);
    if (!key)
        return std::nullopt;
    auto value = key->get(kAppsUseLightTheme);
    if (!value)
        return std::nullopt;
    const auto* dword = std::get_if<RegDword>(&*value);
    if (!dword)
        return std::nullopt;
    return dword->value == 0;
}

} // namespace kes::host
