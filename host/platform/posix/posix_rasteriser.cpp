#include "host/platform/rasteriser.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <xcb/xcb.h>

namespace kes::host {

namespace {

bool setTo(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// Mesa draws on a GPU only through a render node it can open.
bool renderNodeOpens() {
    DIR* dir = opendir("/dev/dri");
    if (!dir)
        return false;
    bool opens = false;
    while (const dirent* entry = readdir(dir)) {
        if (std::strncmp(entry->d_name, "renderD", 7) != 0)
            continue;
        const int fd = open((std::string("/dev/dri/") + entry->d_name).c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            close(fd);
            opens = true;
            break;
        }
    }
    closedir(dir);
    return opens;
}

bool hasExtension(xcb_connection_t* c, const char* name) {
    const xcb_query_extension_cookie_t cookie =
        xcb_query_extension(c, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_query_extension_reply_t* reply = xcb_query_extension_reply(c, cookie, nullptr);
    const bool present = reply && reply->present;
    std::free(reply);
    return present;
}

// Whether the X server lets clients render directly (DRI3 or DRI2); nothing when there is no X
// server to ask.
int xServerRendersDirectly() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return -1;
    xcb_connection_t* c = xcb_connect(display, nullptr);
    int direct = -1;
    if (!xcb_connection_has_error(c))
        direct = hasExtension(c, "DRI3") || hasExtension(c, "DRI2") ? 1 : 0;
    xcb_disconnect(c);
    return direct;
}

// Qt draws through X unless told to use another platform (or Wayland is the session's).
bool windowGoesToX() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform)
        return std::strncmp(platform, "xcb", 3) == 0;
    return !setTo("WAYLAND_DISPLAY");
}

} // namespace

Rasteriser graphicsRasteriser() {
    const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    if (forced && *forced && std::strcmp(forced, "0") != 0)
        return Rasteriser::software;
    if (!renderNodeOpens())
        return Rasteriser::software;
    if (windowGoesToX() && xServerRendersDirectly() == 0)
        return Rasteriser::software;
    return Rasteriser::hardware;
}

} // namespace kes::host
