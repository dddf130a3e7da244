#include "control_pipe.h"

#include "host/platform/win32/wide.h"
#include "host/platform/win32/win32_tunnel_control.h"
#include "tunnel_store.h"

namespace kes::fakes {

namespace {
constexpr DWORD kClientLimitMs = 1000; // a client that sends no whole request is dropped

// Waits for an overlapped operation or the stop; true when it completed.
bool finished(HANDLE pipe, OVERLAPPED& o, HANDLE stop, DWORD ms, DWORD& moved) {
    HANDLE both[2] = {o.hEvent, stop};
    DWORD w = WaitForMultipleObjects(2, both, FALSE, ms);
    if (w != WAIT_OBJECT_0) {
        CancelIo(pipe);
        GetOverlappedResult(pipe, &o, &moved, TRUE);
        return false;
    }
    return GetOverlappedResult(pipe, &o, &moved, FALSE) != 0;
}

bool io(HANDLE pipe, HANDLE event, HANDLE stop, bool write, char* data, DWORD size, DWORD& moved) {
    OVERLAPPED o{};
    o.hEvent = event;
    ResetEvent(event);
    moved = 0;
    BOOL done = write ? WriteFile(pipe, data, size, &moved, &o) : ReadFile(pipe, data, size, &moved, &o);
    if (done)
        return true;
    if (GetLastError() != ERROR_IO_PENDING)
        return false;
    return finished(pipe, o, stop, kClientLimitMs, moved);
}
} // namespace

void ControlPipe::start(const std::string& tunnel, FakeCounters counters) {
    name_ = host::win32::tunnelPipeName(host::win32::toWide(tunnel));
    counters_ = std::move(counters);
    stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!stop_)
        return;
    thread_ = std::thread([this] { serve(); });
}

void ControlPipe::serve() {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    while (event && WaitForSingleObject(stop_, 0) != WAIT_OBJECT_0) {
        HANDLE pipe = CreateNamedPipeW(name_.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                       PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT,
                                       PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
        if (pipe == INVALID_HANDLE_VALUE) {
            logLine("control pipe not made (error " + std::to_string(GetLastError()) + ")");
            break;
        }
        OVERLAPPED o{};
        o.hEvent = event;
        ResetEvent(event);
        DWORD unused = 0;
        bool connected = ConnectNamedPipe(pipe, &o) != 0 || GetLastError() == ERROR_PIPE_CONNECTED;
        if (!connected && GetLastError() == ERROR_IO_PENDING)
            connected = finished(pipe, o, stop_, INFINITE, unused);
        if (connected) {
            std::string request;
            char buf[512];
            DWORD n = 0;
            while (!uapiRequestComplete(request) && request.size() < 4096 &&
                   io(pipe, event, stop_, false, buf, sizeof buf, n) && n > 0)
                request.append(buf, n);
            if (uapiRequestComplete(request)) {
                std::string reply = uapiAnswer(request, counters_, std::chrono::system_clock::now());
                for (DWORD sent = 0; sent < reply.size();) {
                    if (!io(pipe, event, stop_, true, reply.data() + sent,
                            static_cast<DWORD>(reply.size() - sent), n) ||
                        n == 0)
                        break;
                    sent += n;
                }
                FlushFileBuffers(pipe);
            }
            DisconnectNamedPipe(pipe);
        }
        CloseHandle(pipe);
    }
    if (event)
        CloseHandle(event);
}

ControlPipe::~ControlPipe() {
    if (thread_.joinable()) {
        SetEvent(stop_);
        thread_.join();
    }
    if (stop_)
        CloseHandle(stop_);
}

} // namespace kes::fakes
