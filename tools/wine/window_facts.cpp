// window_facts.exe <title> [close]: what Windows knows of the program's top-level windows with
// that title, as one JSON line: how many are visible, and of the first its frame, client size
// and DPI awareness (its icon is read from the X side: wine answers no class icon of another
// process's window). With "close", the first is then asked to
// close as its close button would. The wine road reads and ends the program from outside.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Found {
    std::wstring title;
    std::vector<HWND> windows;
};

BOOL CALLBACK collect(HWND window, LPARAM param) {
    auto* found = reinterpret_cast<Found*>(param);
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    if (IsWindowVisible(window) && found->title == text)
        found->windows.push_back(window);
    return TRUE;
}

const char* awareness(HWND window) {
    using GetContext = DPI_AWARENESS_CONTEXT(WINAPI*)(HWND);
    using GetAwareness = DPI_AWARENESS(WINAPI*)(DPI_AWARENESS_CONTEXT);
    HMODULE user = GetModuleHandleW(L"user32.dll");
    auto context = reinterpret_cast<GetContext>(
        reinterpret_cast<void*>(GetProcAddress(user, "GetWindowDpiAwarenessContext")));
    auto of = reinterpret_cast<GetAwareness>(
        reinterpret_cast<void*>(GetProcAddress(user, "GetAwarenessFromDpiAwarenessContext")));
    if (!context || !of)
        return "unknown";
    switch (of(context(window))) {
    case DPI_AWARENESS_UNAWARE:
        return "unaware";
    case DPI_AWARENESS_SYSTEM_AWARE:
        return "system";
    case DPI_AWARENESS_PER_MONITOR_AWARE:
        return "per-monitor";
    default:
        return "unknown";
    }
}

} // namespace

int main() {
    // The title in UTF-16 as given: the narrow argv holds it in the ANSI code page, which has no
    // Chinese on most systems.
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || (argc != 2 && !(argc == 3 && std::wstring(argv[2]) == L"close"))) {
        std::fprintf(stderr, "usage: window_facts.exe <title> [close]\n");
        return 2;
    }
    Found found{argv[1], {}};
    EnumWindows(collect, reinterpret_cast<LPARAM>(&found));
    if (found.windows.empty()) {
        std::printf("{\"count\":0}\n");
        return 0;
    }
    HWND w = found.windows.front();
    RECT frame{}, client{};
    GetWindowRect(w, &frame);
    GetClientRect(w, &client);
    std::printf("{\"count\":%zu,\"x\":%ld,\"y\":%ld,\"width\":%ld,\"height\":%ld,\"clientWidth\":%ld,"
                "\"clientHeight\":%ld,\"dpiAwareness\":\"%s\"}\n",
                found.windows.size(), frame.left, frame.top, frame.right - frame.left,
                frame.bottom - frame.top, client.right, client.bottom, awareness(w));
    if (argc == 3)
        PostMessageW(w, WM_CLOSE, 0, 0);
    return 0;
}
