// The stand-in watches its network namespace through rtnetlink's link and route groups. It has no
// sleep to wake from.
#include "host/platform/system_watch.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <linux/netlink.h>
#include <net/if.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace kes::host {

namespace {

// A network that came (back) or moved: a link that runs, a route that was added or changed.
// Losses are not told: nothing carries until something is added again, and a reconnect tried
// meanwhile fails and counts against the attempts self-healing makes before it gives up.
bool tellsOfNetwork(const nlmsghdr* h) {
    switch (h->nlmsg_type) {
    case RTM_NEWLINK: {
        const auto* link = static_cast<const ifinfomsg*>(NLMSG_DATA(h));
        return h->nlmsg_len >= NLMSG_LENGTH(sizeof(ifinfomsg)) && (link->ifi_flags & IFF_RUNNING) != 0;
    }
    case RTM_NEWROUTE:
        return true;
    default:
        return false;
    }
}

class NetlinkWatch final : public SystemWatch {
  public:
    NetlinkWatch(int sock, int wake, std::function<void(SystemEvent)> onEvent)
        : sock_(sock), wake_(wake), onEvent_(std::move(onEvent)), thread_([this] { run(); }) {}

    ~NetlinkWatch() override {
        const std::uint64_t one = 1;
        (void)!::write(wake_, &one, sizeof one);
        thread_.join();
        ::close(sock_);
        ::close(wake_);
    }

  private:
    void run() {
        alignas(nlmsghdr) char buffer[16384];
        for (;;) {
            pollfd fds[2] = {{sock_, POLLIN, 0}, {wake_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0)
                continue; // interrupted
            if (fds[1].revents)
                return;
            if (!fds[0].revents)
                continue;
            const ssize_t n = ::recv(sock_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n < 0) {
                // ENOBUFS: the kernel dropped messages for us, so something changed.
                if (errno == ENOBUFS)
                    onEvent_(SystemEvent::NetworkChanged);
                continue;
            }
            bool changed = false;
            // The messages one after another, as NLMSG_OK and NLMSG_NEXT walk them, without
            // those macros' comparisons of mixed signs.
            std::size_t left = static_cast<std::size_t>(n);
            auto* h = reinterpret_cast<nlmsghdr*>(buffer);
            while (left >= sizeof(nlmsghdr) && h->nlmsg_len >= sizeof(nlmsghdr) && h->nlmsg_len <= left) {
                changed = changed || tellsOfNetwork(h);
                const std::size_t step = NLMSG_ALIGN(h->nlmsg_len);
                if (step >= left)
                    break;
                left -= step;
                h = reinterpret_cast<nlmsghdr*>(reinterpret_cast<char*>(h) + step);
            }
            if (changed)
                onEvent_(SystemEvent::NetworkChanged);
        }
    }

    int sock_;
    int wake_;
    std::function<void(SystemEvent)> onEvent_;
    std::thread thread_;
};

} // namespace

std::unique_ptr<SystemWatch> watchSystem(std::function<void(SystemEvent)> onEvent) {
    const int sock = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (sock < 0)
        return nullptr;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    const int wake = ::eventfd(0, EFD_CLOEXEC);
    if (wake < 0 || ::bind(sock, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(sock);
        if (wake >= 0)
            ::close(wake);
        return nullptr;
    }
    return std::make_unique<NetlinkWatch>(sock, wake, std::move(onEvent));
}

} // namespace kes::host
