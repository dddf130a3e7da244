#include "host/core/system_proxy.h"

#include "host/core/call_arguments.h"
#include "host/core/host_timing.h"

#include <array>

namespace kes::host {

namespace {
const std::string kSettings(kInternetSettingsKey);
const std::string kSaved(kSavedProxyKey);
// In the saved key: marks a complete save, and the server text we wrote.
const std::string kSavedMark = "Saved";
const std::string kOurs = "Ours";

const std::array<std::string, 3>& proxyValueNames() {
    static const std::array<std::string, 3> names{std::string(kProxyEnable), std::string(kProxyServer),
                                                  std::string(kProxyOverride)};
    return names;
}

std::optional<std::string> textOf(const std::optional<RegValue>& v) {
    if (v)
        if (const RegText* t = std::get_if<RegText>(&*v))
            return t->value;
    return std::nullopt;
}

bool isOurs(Platform& p, RegistryKey& settings) {
    std::optional<std::string> server = textOf(settings.get(std::string(kProxyServer)));
    if (!server)
        return false;
    std::optional<std::string> recorded;
    if (auto saved = p.registry.open(kSaved, KeyAccess::Query))
        recorded = textOf(saved->get(kOurs));
    // Before anything was recorded, only the client's fixed port is taken for ours.
    return *server == recorded.value_or(ourProxyServer(kDefaultProxyPort));
}

// Copies the user's three values (absent ones as absent) so they can be put back.
void saveUserProxy(RegistryKey& settings, RegistryKey& saved) {
    saved.remove(kSavedMark);
    for (const std::string& name : proxyValueNames()) {
        if (std::optional<RegValue> v = settings.get(name))
            saved.set(name, *v);
        else
            saved.remove(name);
    }
    saved.set(kSavedMark, RegDword{1});
}

bool restoreUserProxy(RegistryKey& settings, RegistryKey& saved) {
    std::optional<RegValue> mark = saved.get(kSavedMark);
    if (!mark || *mark != RegValue(RegDword{1}))
        return false;
    for (const std::string& name : proxyValueNames()) {
        if (std::optional<RegValue> v = saved.get(name))
            settings.set(name, *v);
        else
            settings.remove(name);
    }
    for (const std::string& name : proxyValueNames())
        saved.remove(name);
    saved.remove(kSavedMark);
    saved.remove(kOurs);
    return true;
}
} // namespace

std::string ourProxyServer(std::int32_t port) {
    return "127.0.0.1:" + std::to_string(port);
}

bool setSystemProxy(Platform& p, std::int32_t port) {
    auto settings = p.registry.open(kSettings, KeyAccess::Set);
    if (!settings)
        return false;
    auto saved = p.registry.open(kSaved, KeyAccess::Create);
    if (saved && !isOurs(p, *settings))
        saveUserProxy(*settings, *saved);
    std::string server = ourProxyServer(port);
    settings->set(std::string(kProxyEnable), RegDword{1});
    settings->set(std::string(kProxyServer), RegText{server});
    settings->set(std::string(kProxyOverride), RegText{std::string(kOurProxyOverride)});
    if (saved)
        saved->set(kOurs, RegText{server});
    settings.reset();
    announceProxyChange(p);
    return true;
}

bool clearSystemProxy(Platform& p) {
    auto settings = p.registry.open(kSettings, KeyAccess::Set);
    if (!settings)
        return false;
    if (!isOurs(p, *settings))
        return true;
    auto saved = p.registry.open(kSaved, KeyAccess::Set);
    if (!saved || !restoreUserProxy(*settings, *saved))
        settings->set(std::string(kProxyEnable), RegDword{0});
    settings.reset();
    announceProxyChange(p);
    return true;
}

bool systemProxyEnabled(Platform& p) {
    auto settings = p.registry.open(kSettings, KeyAccess::Query);
    if (!settings)
        return false;
    std::optional<RegValue> v = settings->get(std::string(kProxyEnable));
    const RegDword* d = v ? std::get_if<RegDword>(&*v) : nullptr;
    return d && d->value != 0;
}

bool systemProxyIsOurs(Platform& p) {
    auto settings = p.registry.open(kSettings, KeyAccess::Query);
    return settings && isOurs(p, *settings);
}

void announceProxyChange(Platform& p) {
    p.registry.announceSettingsChange(kSettings, timing::kSettingsBroadcastLimit);
}

} // namespace kes::host
