// A stand-in child program for the Win32 layer tests, also copied in as "sing-box.exe" and
// "wireguard.exe":
//   win32_child sleep <ms> <exit code>
//   win32_child args <out file> [args...]   writes its arguments, one per line, UTF-8
//   win32_child service <name>              runs as the service <name> until told to stop
//   anything else (a sing-box or wireguard command line): lives 10 s, or ends at once
//   with 0 for the wireguard service switches.
#include <windows.h>

#include <shellapi.h>
#include <string>

namespace {
SERVICE_STATUS_HANDLE serviceStatus = nullptr;
HANDLE stopEvent = nullptr;

void report(DWORD state) {
    SERVICE_STATUS s{};
    s.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    s.dwCurrentState = state;
    s.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    SetServiceStatus(serviceStatus, &s);
}

DWORD WINAPI control(DWORD code, DWORD, void*, void*) {
    if (code == SERVICE_CONTROL_STOP) {
        report(SERVICE_STOP_PENDING);
        SetEvent(stopEvent);
    }
    return NO_ERROR;
}

void WINAPI serviceMain(DWORD argc, wchar_t** argv) {
    serviceStatus = RegisterServiceCtrlHandlerExW(argc > 0 ? argv[0] : L"", control, nullptr);
    if (!serviceStatus)
        return;
    report(SERVICE_RUNNING);
    WaitForSingleObject(stopEvent, 60000); // not left behind by a test that fails
    report(SERVICE_STOPPED);
}

std::string utf8(const wchar_t* w) {
    int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<std::size_t>(n - 1) : 0, '\0');
    if (n > 1)
        WideCharToMultiByte(CP_UTF8, 0, w, -1, out.data(), n, nullptr, nullptr);
    return out;
}
} // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::wstring verb = argc > 1 ? argv[1] : L"";
    if (verb == L"sleep" && argc == 4) {
        Sleep(static_cast<DWORD>(_wtoi(argv[2])));
        return _wtoi(argv[3]);
    }
    if (verb == L"args" && argc >= 3) {
        std::string text;
        for (int i = 3; i < argc; ++i)
            text += utf8(argv[i]) + "\n";
        HANDLE h =
            CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return 2;
        DWORD written = 0;
        WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(h);
        return 0;
    }
    if (verb == L"/installtunnelservice" || verb == L"/uninstalltunnelservice")
        return 0;
    if (verb == L"service" && argc == 3) {
        stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        SERVICE_TABLE_ENTRYW table[] = {{argv[2], serviceMain}, {nullptr, nullptr}};
        return StartServiceCtrlDispatcherW(table) ? 0 : 1;
    }
    Sleep(10000); // long enough for any test, short enough not to linger
    return 0;
}
