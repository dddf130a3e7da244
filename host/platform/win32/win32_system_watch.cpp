// Windows tells of a wake from sleep with a power broadcast to every top-level window, so the
// watch keeps a hidden one (a message-only window gets no broadcasts) on a thread of its own;
// interface and route changes come through the IP helper's notifications, on the system's
// threads.
#include "host/platform/system_watch.h"

// winsock2.h before windows.h, and both before the IP helper's headers.
#include <winsock2.h>

#include <windows.h>

#include <ws2ipdef.h>

#include <iphlpapi.h>

#include <netioapi.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace kes::host {

namespace {

constexpr wchar_t kWindowClass[] = L"KestrelSystemWatch";

class Win32Watch final : public SystemWatch {
  public:
    explicit Win32Watch(std::function<void(SystemEvent)> onEvent) : onEvent_(std::move(onEvent)) {
        thread_ = std::thread([this] { run(); });
        std::unique_lock lock(mu_);
        cv_.wait(lock, [this] { return started_; });
        // Failures leave that part of the watch out; the rest still works.
        NotifyIpInterfaceChange(AF_UNSPEC, &Win32Watch::onInterface, this, FALSE, &interfaces_);
        NotifyRouteChange2(AF_UNSPEC, &Win32Watch::onRoute, this, FALSE, &routes_);
    }

    ~Win32Watch() override {
        // Cancelling waits for callbacks in progress, so none runs after this.
        if (interfaces_)
            CancelMibChangeNotify2(interfaces_);
        if (routes_)
            CancelMibChangeNotify2(routes_);
        if (window_)
            PostMessageW(window_, WM_CLOSE, 0, 0);
        else
            PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }

  private:
    // A network that came (back) or moved: an interface or route added, a route changed.
    // Removals are not told: nothing carries until something is added again, and a reconnect
    // tried meanwhile fails and counts against the attempts self-healing makes.
    static void CALLBACK onInterface(void* self, MIB_IPINTERFACE_ROW*, MIB_NOTIFICATION_TYPE type) {
        if (type == MibAddInstance)
            static_cast<Win32Watch*>(self)->onEvent_(SystemEvent::NetworkChanged);
    }
    static void CALLBACK onRoute(void* self, MIB_IPFORWARD_ROW2*, MIB_NOTIFICATION_TYPE type) {
        if (type == MibAddInstance || type == MibParameterNotification)
            static_cast<Win32Watch*>(self)->onEvent_(SystemEvent::NetworkChanged);
    }

    static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<Win32Watch*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        switch (msg) {
        case WM_POWERBROADCAST:
            if (self && wp == PBT_APMRESUMEAUTOMATIC)
                self->onEvent_(SystemEvent::Resumed);
            return TRUE;
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(hwnd, msg, wp, lp);
        }
    }

    void run() {
        HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSW wc{};
        wc.lpfnWndProc = &Win32Watch::windowProc;
        wc.hInstance = instance;
        wc.lpszClassName = kWindowClass;
        RegisterClassW(&wc); // a second watch finds the class made
        HWND hwnd = CreateWindowExW(0, kWindowClass, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                    instance, nullptr);
        if (hwnd)
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE); // the thread's queue, for WM_QUIT
        {
            std::lock_guard lock(mu_);
            window_ = hwnd;
            threadId_ = GetCurrentThreadId();
            started_ = true;
        }
        cv_.notify_all();
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    std::function<void(SystemEvent)> onEvent_;
    std::mutex mu_;
    std::condition_variable cv_;
    bool started_ = false;
    HWND window_ = nullptr;
    DWORD threadId_ = 0;
    HANDLE interfaces_ = nullptr;
    HANDLE routes_ = nullptr;
    std::thread thread_;
};

} // namespace

std::unique_ptr<SystemWatch> watchSystem(std::function<void(SystemEvent)> onEvent) {
    return std::make_unique<Win32Watch>(std::move(onEvent));
}

} // namespace kes::host
