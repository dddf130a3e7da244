#include "control_socket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kes::fakes {

namespace {
constexpr int kClientLimitMs = 1000; // a client that sends no whole request is dropped

void answer(int client, const FakeCounters& counters) {
    std::string request;
    char buf[512];
    while (!uapiRequestComplete(request) && request.size() < 4096) {
        pollfd p{client, POLLIN, 0};
        if (::poll(&p, 1, kClientLimitMs) <= 0)
            return;
        ssize_t n = ::recv(client, buf, sizeof buf, 0);
        if (n <= 0)
            return;
        request.append(buf, static_cast<std::size_t>(n));
    }
    const std::string reply = uapiAnswer(request, counters, std::chrono::system_clock::now());
    for (std::size_t sent = 0; sent < reply.size();) {
        ssize_t n = ::send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}
} // namespace

bool ControlSocket::start(const std::string& path, FakeCounters counters) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return false;
    const std::string folder = path.substr(0, slash + 1);
    const std::string name = path.substr(slash + 1);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.empty() || name.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.c_str(), name.size());
    listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_ < 0)
        return false;
    // Bound by its name from inside the folder; the daemon has no other thread yet.
    char here[4096];
    if (!::getcwd(here, sizeof here) || ::chdir(folder.c_str()) != 0)
        return false;
    ::unlink(name.c_str());
    const mode_t old = ::umask(0077);
    const bool bound = ::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::umask(old);
    const bool back = ::chdir(here) == 0;
    if (!bound || !back || ::listen(listen_, 8) != 0 || ::pipe2(stop_, O_CLOEXEC) != 0)
        return false;
    path_ = path;
    counters_ = std::move(counters);
    thread_ = std::thread([this] { serve(); });
    return true;
}

void ControlSocket::serve() {
    for (;;) {
        pollfd p[2] = {{listen_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (p[1].revents)
            return;
        int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        answer(client, counters_);
        ::close(client);
    }
}

ControlSocket::~ControlSocket() {
    if (thread_.joinable()) {
        [[maybe_unused]] ssize_t n = ::write(stop_[1], "x", 1);
        thread_.join();
    }
    for (int fd : {listen_, stop_[0], stop_[1]})
        if (fd >= 0)
            ::close(fd);
    if (!path_.empty())
        ::unlink(path_.c_str());
}

} // namespace kes::fakes
