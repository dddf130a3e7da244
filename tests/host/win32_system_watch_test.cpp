// The Win32 system watch under wine: the power broadcast Windows sends every top-level window on
// a wake reaches it; wine sends no such broadcast of its own and changes no interface or route,
// so those are made here (the broadcast) or only registered (the IP helper's notifications).
#include "host/platform/system_watch.h"

// winsock2.h before windows.h, and both before the IP helper's headers.
#include <winsock2.h>

#include <windows.h>

#include <ws2ipdef.h>

#include <iphlpapi.h>

#include <netioapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

using kes::host::SystemEvent;

namespace {

struct Seen {
    std::atomic<int> resumed{0};
    std::atomic<int> network{0};
};

// Wine without a display (the cross build's tests run without one) has no window driver, so no
// window can be made at all; under Xvfb it has.
bool windowsCanBeMade() {
    HWND w =
        CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (!w)
        return false;
    DestroyWindow(w);
    return true;
}

// As Windows tells every top-level window; answered by each before this returns.
void broadcastPower(WPARAM what) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(HWND_BROADCAST, WM_POWERBROADCAST, what, 0, SMTO_ABORTIFHUNG, 2000, &result);
}

TEST(Win32SystemWatch, AWakeFromSleepIsSeenAndASuspendIsNot) {
    if (!windowsCanBeMade())
        GTEST_SKIP() << "no window driver (wine without a display): run under xvfb-run to see it";
    Seen seen;
    {
        auto watch = kes::host::watchSystem(
            [&](SystemEvent e) { ++(e == SystemEvent::Resumed ? seen.resumed : seen.network); });
        ASSERT_NE(watch, nullptr);
        ASSERT_NE(FindWindowW(L"KestrelSystemWatch", nullptr), nullptr);
        broadcastPower(PBT_APMSUSPEND);
        broadcastPower(PBT_APMRESUMESUSPEND); // the user's own wake comes with the automatic one
        EXPECT_EQ(seen.resumed, 0);
        broadcastPower(PBT_APMRESUMEAUTOMATIC);
        EXPECT_EQ(seen.resumed, 1);
    }
    // gone with the watch: its window too, so nothing is told after it
    EXPECT_EQ(FindWindowW(L"KestrelSystemWatch", nullptr), nullptr);
    broadcastPower(PBT_APMRESUMEAUTOMATIC);
    EXPECT_EQ(seen.resumed, 1);
}

TEST(Win32SystemWatch, TwoWatchesComeAndGo) {
    if (!windowsCanBeMade())
        GTEST_SKIP() << "no window driver (wine without a display): run under xvfb-run to see it";
    Seen seen;
    for (int round = 0; round < 2; ++round) {
        auto a = kes::host::watchSystem([&](SystemEvent) { ++seen.resumed; });
        auto b = kes::host::watchSystem([&](SystemEvent) { ++seen.resumed; });
        broadcastPower(PBT_APMRESUMEAUTOMATIC);
    }
    EXPECT_EQ(seen.resumed, 4);
}

// What the watch asks of the IP helper. Wine cannot add or remove an interface or a route of
// the machine, so a change itself can only be seen on Windows.
TEST(Win32SystemWatch, TheIpHelperTakesTheNotifications) {
    HANDLE interfaces = nullptr;
    HANDLE routes = nullptr;
    const auto noop1 = [](void*, MIB_IPINTERFACE_ROW*, MIB_NOTIFICATION_TYPE) {};
    const auto noop2 = [](void*, MIB_IPFORWARD_ROW2*, MIB_NOTIFICATION_TYPE) {};
    const DWORD a = NotifyIpInterfaceChange(AF_UNSPEC, noop1, nullptr, FALSE, &interfaces);
    const DWORD b = NotifyRouteChange2(AF_UNSPEC, noop2, nullptr, FALSE, &routes);
    if (interfaces)
        CancelMibChangeNotify2(interfaces);
    if (routes)
        CancelMibChangeNotify2(routes);
    std::printf("NotifyIpInterfaceChange: %lu, NotifyRouteChange2: %lu\n", a, b);
    EXPECT_EQ(a, static_cast<DWORD>(NO_ERROR));
    if (b != NO_ERROR)
        GTEST_SKIP() << "NotifyRouteChange2 answered " << b << " (wine does not implement it)";
}

} // namespace
