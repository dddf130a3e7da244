// Windows: "AppsUseLightTheme" under the user's Personalize key (0: dark), read again when the
// system announces "ImmersiveColorSet" with WM_SETTINGCHANGE.
#include "app/platform/system_look.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <windows.h>

namespace kes::platform {

namespace {
class ColourSetFilter final : public QObject, public QAbstractNativeEventFilter {
  public:
    ColourSetFilter(QObject* parent, void (*changed)()) : QObject(parent), changed_(changed) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~ColourSetFilter() override {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "windows_generic_MSG")
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message == WM_SETTINGCHANGE && msg->lParam &&
            lstrcmpiW(reinterpret_cast<const wchar_t*>(msg->lParam), L"ImmersiveColorSet") == 0)
            changed_();
        return false;
    }

  private:
    void (*changed_)();
};
} // namespace

std::optional<bool> systemPrefersDark() {
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return value == 0;
}

void watchSystemLook(QObject* context, void (*changed)()) {
    if (QCoreApplication::instance())
        new ColourSetFilter(context, changed);
}

} // namespace kes::platform
