#include "host/platform/win32/win32_registry.h"

#include "common/time_scale.h"
#include "host/platform/win32/wide.h"

#include <cstring>
#include <windows.h>

namespace kes::host::win32 {

namespace {
// Values of a sane size only; anything larger is not ours to copy around.
constexpr DWORD kMaxValueBytes = 64 * 1024;

class Win32Key final : public RegistryKey {
  public:
    explicit Win32Key(HKEY key) : key_(key) {}
    ~Win32Key() override { RegCloseKey(key_); }
    Win32Key(const Win32Key&) = delete;
    Win32Key& operator=(const Win32Key&) = delete;

    std::optional<RegValue> get(const std::string& name) override {
        std::wstring wname = toWide(name);
        DWORD type = 0;
        DWORD size = 0;
        if (RegQueryValueExW(key_, wname.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
            size > kMaxValueBytes)
            return std::nullopt;
        std::vector<std::uint8_t> data(size);
        if (RegQueryValueExW(key_, wname.c_str(), nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
            return std::nullopt;
        data.resize(size);
        if (type == REG_DWORD && size == sizeof(DWORD)) {
            DWORD v = 0;
            std::memcpy(&v, data.data(), sizeof v);
            return RegDword{v};
        }
        if (type == REG_SZ && size % sizeof(wchar_t) == 0) {
            std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
            while (!text.empty() && text.back() == L'\0')
                text.pop_back();
            std::string utf8 = toUtf8(text);
            if (!utf8.empty() || text.empty())
                return RegText{utf8};
        }
        return RegOther{type, std::move(data)};
    }

    bool set(const std::string& name, const RegValue& value) override {
        std::wstring wname = toWide(name);
        LSTATUS rc;
        if (const RegDword* d = std::get_if<RegDword>(&value)) {
            DWORD v = d->value;
            rc = RegSetValueExW(key_, wname.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v),
                                sizeof v);
        } else if (const RegText* t = std::get_if<RegText>(&value)) {
            std::wstring text = toWide(t->value);
            DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
            rc = RegSetValueExW(key_, wname.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                bytes);
        } else {
            const RegOther& o = std::get<RegOther>(value);
            rc = RegSetValueExW(key_, wname.c_str(), 0, o.type, o.data.data(),
                                static_cast<DWORD>(o.data.size()));
        }
        return rc == ERROR_SUCCESS;
    }

    bool remove(const std::string& name) override {
        return RegDeleteValueW(key_, toWide(name).c_str()) == ERROR_SUCCESS;
    }

  private:
    HKEY key_;
};
} // namespace

std::unique_ptr<RegistryKey> Win32Registry::open(const std::string& subkey, KeyAccess access) {
    std::wstring path = toWide(subkey);
    HKEY key = nullptr;
    LSTATUS rc;
    if (access == KeyAccess::Create)
        rc = RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &key, nullptr);
    else
        rc = RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0,
                           access == KeyAccess::Query ? KEY_QUERY_VALUE : KEY_SET_VALUE | KEY_QUERY_VALUE,
                           &key);
    if (rc != ERROR_SUCCESS)
        return nullptr;
    return std::make_unique<Win32Key>(key);
}

void Win32Registry::announceSettingsChange(const std::string& area, milliseconds limit) {
    std::wstring text = toWide(area);
    DWORD_PTR result = 0;
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(text.c_str()),
                        SMTO_ABORTIFHUNG, static_cast<UINT>(kes::time::scaledMs(limit)), &result);
}

} // namespace kes::host::win32
