#include "host/platform/desktop.h"

#include "host/platform/win32/win32_command_line.h"

// windows.h first: the other Windows headers need its types.
#include <windows.h>

#include <cstdio>
#include <dwmapi.h>
#include <io.h>
#include <iostream>
#include <objbase.h>

namespace kes::host {

namespace {
// Older SDK headers lack the names; the values are Windows'.
constexpr DWORD kUseImmersiveDarkMode = 20; // DWMWA_USE_IMMERSIVE_DARK_MODE
constexpr DWORD kCloak = 13;                // DWMWA_CLOAK

HWND toHwnd(NativeWindow w) {
    return reinterpret_cast<HWND>(w);
}

bool streamUsable(FILE* f) {
    int fd = _fileno(f);
    return fd >= 0 && _get_osfhandle(fd) >= 0;
}
} // namespace

std::vector<std::string> processArguments(int, char**) {
    std::vector<std::string> args = win32::splitCommandLine(GetCommandLineW());
    if (!args.empty())
        args.erase(args.begin());
    return args;
}

void attachConsole() {
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        // A GUI program's C streams are not tied to the console it attaches to; standard error
        // must reach it (a start that fails says why there). Redirected streams stay as they are.
        if (!streamUsable(stdout))
            std::freopen("CONOUT$", "w", stdout);
        if (!streamUsable(stderr))
            std::freopen("CONOUT$", "w", stderr);
        return;
    }
    if (!IsDebuggerPresent() || !AllocConsole())
        return;
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
    std::ios::sync_with_stdio();
}

void enterUiThread() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

void leaveUiThread() {
    CoUninitialize();
}

void setDarkTitleBar(NativeWindow window, bool dark) {
    BOOL value = dark ? TRUE : FALSE;
    DwmSetWindowAttribute(toHwnd(window), kUseImmersiveDarkMode, &value, sizeof value);
}

void setCloaked(NativeWindow window, bool cloaked) {
    BOOL value = cloaked ? TRUE : FALSE;
    DwmSetWindowAttribute(toHwnd(window), kCloak, &value, sizeof value);
}

void useProgramIcon(NativeWindow window) {
    constexpr WORD kProgramIcon = 101;
    HINSTANCE self = GetModuleHandleW(nullptr);
    auto load = [self](int metricX, int metricY) {
        return static_cast<HICON>(LoadImageW(self, MAKEINTRESOURCEW(kProgramIcon), IMAGE_ICON,
                                             GetSystemMetrics(metricX), GetSystemMetrics(metricY),
                                             LR_SHARED));
    };
    HWND w = toHwnd(window);
    if (HICON big = load(SM_CXICON, SM_CYICON)) {
        SetClassLongPtrW(w, GCLP_HICON, reinterpret_cast<LONG_PTR>(big));
        SendMessageW(w, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    }
    if (HICON smallIcon = load(SM_CXSMICON, SM_CYSMICON)) {
        SetClassLongPtrW(w, GCLP_HICONSM, reinterpret_cast<LONG_PTR>(smallIcon));
        SendMessageW(w, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
    }
}

bool isColourChange(std::string_view eventType, const void* message) {
    if (eventType != "windows_generic_MSG" || !message)
        return false;
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg->message == WM_DWMCOLORIZATIONCOLORCHANGED)
        return true;
    // Switching between light and dark apps arrives as a settings change of this area.
    return msg->message == WM_SETTINGCHANGE && msg->lParam &&
           std::wstring_view(reinterpret_cast<const wchar_t*>(msg->lParam)) == L"ImmersiveColorSet";
}

} // namespace kes::host
