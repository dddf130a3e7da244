#include "host/platform/win32/win32_tunnel_control.h"

#include "host/core/wireguard_uapi.h"
#include "host/platform/win32/wide.h"

#include <chrono>
// winsock2.h and windows.h first: the IP helper's headers need their types (and ws2ipdef.h
// for the interface rows).
#include <winsock2.h>
#include <windows.h>

#include <ws2ipdef.h>

#include <iphlpapi.h>
#include <netioapi.h>

namespace kes::host::win32 {

namespace {
using Deadline = std::chrono::steady_clock::time_point;

DWORD msLeft(Deadline deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
}

class Handle {
  public:
    explicit Handle(HANDLE h) : h_(h) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (h_ && h_ != INVALID_HANDLE_VALUE)
            CloseHandle(h_);
    }
    HANDLE get() const { return h_; }
    bool valid() const { return h_ && h_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE h_;
};

// One overlapped read or write to its end within the deadline; the bytes moved, or nullopt.
std::optional<DWORD> transfer(HANDLE pipe, HANDLE event, bool write, void* data, DWORD size,
                              Deadline deadline) {
    OVERLAPPED o{};
    o.hEvent = event;
    ResetEvent(event);
    DWORD moved = 0;
    BOOL done = write ? WriteFile(pipe, data, size, &moved, &o) : ReadFile(pipe, data, size, &moved, &o);
    if (!done) {
        DWORD e = GetLastError();
        if (e == ERROR_MORE_DATA)
            return moved;
        if (e != ERROR_IO_PENDING)
            return std::nullopt;
        if (WaitForSingleObject(event, msLeft(deadline)) != WAIT_OBJECT_0) {
            CancelIo(pipe);
            GetOverlappedResult(pipe, &o, &moved, TRUE); // the buffer is ours again
            return std::nullopt;
        }
        if (!GetOverlappedResult(pipe, &o, &moved, FALSE) && GetLastError() != ERROR_MORE_DATA)
            return std::nullopt;
    }
    return moved;
}
} // namespace

std::optional<std::string> Win32TunnelControl::exchange(const std::string& tunnelName,
                                                        std::string_view request, milliseconds limit) {
    const Deadline deadline = std::chrono::steady_clock::now() + limit;
    const std::wstring name = tunnelPipeName(toWide(tunnelName));
    HANDLE opened = INVALID_HANDLE_VALUE;
    for (;;) {
        opened = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (opened != INVALID_HANDLE_VALUE || GetLastError() != ERROR_PIPE_BUSY)
            break;
        DWORD left = msLeft(deadline);
        if (left == 0 || !WaitNamedPipeW(name.c_str(), left))
            return std::nullopt;
    }
    Handle pipe(opened);
    if (!pipe.valid())
        return std::nullopt;
    Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event.valid())
        return std::nullopt;
    std::string out(request);
    for (std::size_t sent = 0; sent < out.size();) {
        std::optional<DWORD> n = transfer(pipe.get(), event.get(), true, out.data() + sent,
                                          static_cast<DWORD>(out.size() - sent), deadline);
        if (!n || *n == 0)
            return std::nullopt;
        sent += *n;
    }
    std::string reply;
    constexpr std::size_t kMaxReply = 1 << 20;
    char buf[4096];
    while (!uapiReplyComplete(reply)) {
        std::optional<DWORD> n = transfer(pipe.get(), event.get(), false, buf, sizeof buf, deadline);
        if (!n)
            return reply.empty() ? std::nullopt : std::optional<std::string>(reply); // closed or late
        if (*n == 0)
            break;
        reply.append(buf, *n);
        if (reply.size() > kMaxReply)
            return std::nullopt;
    }
    return reply;
}

std::optional<TunnelControl::InterfaceBytes>
Win32TunnelControl::interfaceBytes(const std::string& tunnelName) {
    NET_LUID luid{};
    if (ConvertInterfaceAliasToLuid(toWide(tunnelName).c_str(), &luid) != NO_ERROR)
        return std::nullopt;
    MIB_IF_ROW2 row{};
    row.InterfaceLuid = luid;
    if (GetIfEntry2(&row) != NO_ERROR)
        return std::nullopt;
    return InterfaceBytes{static_cast<std::int64_t>(row.InOctets), static_cast<std::int64_t>(row.OutOctets)};
}

} // namespace kes::host::win32
