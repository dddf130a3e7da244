#include "host/platform/posix/standin_paths.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kes::host::standin {

namespace {
std::string envPath(const char* name) {
    const char* v = std::getenv(name);
    return (v && v[0] == '/') ? std::string(v) : std::string();
}
} // namespace

bool makePath(const std::string& path, unsigned mode) {
    if (path.empty())
        return false;
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0)
        return S_ISDIR(existing.st_mode);
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/')
            continue;
        std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string stateDirectory() {
    std::string base = envPath("XDG_STATE_HOME");
    if (base.empty()) {
        std::string home = envPath("HOME");
        base = (home.empty() ? std::string("/tmp") : home) + "/.local/state";
    }
    std::string dir = base + "/Kestrel";
    makePath(dir, 0700);
    return dir;
}

std::string serviceFile(const std::string& serviceName) {
    std::string name;
    for (char c : serviceName)
        name.push_back(c == '/' ? '_' : c);
    return stateDirectory() + "/services/" + name;
}

std::string registryFile(const std::string& subkey) {
    std::string rel;
    std::string part;
    auto flush = [&] {
        // No empty, "." or ".." parts: a key path never leaves the registry folder.
        if (!part.empty() && part != "." && part != "..")
            rel += "/" + part;
        part.clear();
    };
    for (char c : subkey) {
        if (c == '\\' || c == '/')
            flush();
        else
            part.push_back(c);
    }
    flush();
    return stateDirectory() + "/registry" + rel + "/values";
}

bool writeAtomically(const std::string& path, const std::string& data, unsigned mode) {
    std::string tmp = path + ".tmp" + std::to_string(::getpid());
    int fd =
        ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, static_cast<mode_t>(mode));
    if (fd < 0)
        return false;
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<std::size_t>(n);
    }
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

} // namespace kes::host::standin
