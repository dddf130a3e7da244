// A program planted under a component's name in the Win32 tests: whatever it is started with,
// it leaves the file named by KES_PLANTED_MARK behind, so a test sees that it ran.
#include <windows.h>

int main() {
    wchar_t mark[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"KES_PLANTED_MARK", mark, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return 1;
    HANDLE h = CreateFileW(mark, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    return 0;
}
