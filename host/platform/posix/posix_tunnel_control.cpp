#include "host/platform/posix/posix_tunnel_control.h"

#include "host/core/wireguard_uapi.h"
#include "host/platform/posix/proc_info.h"
#include "host/platform/posix/service_record.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kes::host::standin {

namespace {
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

using Deadline = std::chrono::steady_clock::time_point;

// Waits until `fd` is ready for `events` or the deadline has passed.
bool ready(int fd, short events, Deadline deadline) {
    for (;;) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, events, 0};
        int n = ::poll(&p, 1, static_cast<int>(left.count()));
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}
} // namespace

std::optional<std::string> PosixTunnelControl::exchange(const std::string& tunnelName,
                                                        std::string_view request, milliseconds limit) {
    const Deadline deadline = std::chrono::steady_clock::now() + limit;
    std::optional<ServiceRecord> r = readServiceRecord("WireGuardTunnel$" + tunnelName);
    if (!r || r->control.empty() || r->control.front() != '/' || r->pid <= 0 || !processExists(r->pid))
        return std::nullopt;
    const std::size_t slash = r->control.find_last_of('/');
    const std::string folder = "/proc/" + std::to_string(r->pid) + "/root" + r->control.substr(0, slash);
    const std::string name = r->control.substr(slash + 1);
    // Through the folder's descriptor, so a long path still fits a socket address.
    Fd dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0)
        return std::nullopt;
    const std::string path = "/proc/self/fd/" + std::to_string(dir.get()) + "/" + name;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.empty() || path.size() >= sizeof address.sun_path)
        return std::nullopt;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    Fd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (s.get() < 0 || ::connect(s.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return std::nullopt;
    for (std::string_view left = request; !left.empty();) {
        if (!ready(s.get(), POLLOUT, deadline))
            return std::nullopt;
        ssize_t n = ::send(s.get(), left.data(), left.size(), MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return std::nullopt;
        if (n > 0)
            left.remove_prefix(static_cast<std::size_t>(n));
    }
    std::string reply;
    constexpr std::size_t kMaxReply = 1 << 20;
    char buf[4096];
    while (!uapiReplyComplete(reply)) {
        if (!ready(s.get(), POLLIN, deadline))
            return std::nullopt;
        ssize_t n = ::recv(s.get(), buf, sizeof buf, 0);
        if (n == 0)
            break; // closed: whatever came is the reply
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            return std::nullopt;
        }
        reply.append(buf, static_cast<std::size_t>(n));
        if (reply.size() > kMaxReply)
            return std::nullopt;
    }
    return reply;
}

std::optional<TunnelControl::InterfaceBytes>
PosixTunnelControl::interfaceBytes(const std::string& tunnelName) {
    std::ifstream in("/proc/net/dev");
    std::string line;
    const std::string name = tunnelName + ":";
    while (std::getline(in, line)) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos || line.compare(start, name.size(), name) != 0)
            continue;
        // "<name>: rx_bytes packets errs drop fifo frame compressed multicast tx_bytes ..."
        std::istringstream fields(line.substr(start + name.size()));
        long long v[9] = {};
        for (long long& f : v)
            if (!(fields >> f))
                return std::nullopt;
        if (v[0] < 0 || v[8] < 0)
            return std::nullopt;
        return InterfaceBytes{v[0], v[8]};
    }
    return std::nullopt;
}

} // namespace kes::host::standin
