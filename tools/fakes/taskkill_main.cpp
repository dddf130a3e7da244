// Fake of the system's taskkill for the Linux stand-in: "/PID <id>" and "/IM <image name>"
// (the file name of the program, compared without regard to case as Windows does), "/F"
// to end at once (SIGKILL) rather than ask (SIGTERM). It really ends the processes.
#include "host/platform/posix/proc_info.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <iostream>
#include <string>
#include <vector>

namespace standin = kes::host::standin;

namespace {
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string upperFlag(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (!s.empty() && s[0] == '-')
        s[0] = '/';
    return s;
}

std::vector<pid_t> byImage(const std::string& image) {
    std::vector<pid_t> out;
    DIR* d = opendir("/proc");
    if (!d)
        return out;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit))
            continue;
        pid_t pid = static_cast<pid_t>(std::stol(name));
        auto img = standin::processImageName(pid);
        if (img && lower(*img) == lower(image) && standin::processExists(pid))
            out.push_back(pid);
    }
    closedir(d);
    return out;
}

int usage() {
    std::cerr << "ERROR: Invalid syntax. Use taskkill [/F] /PID <id> | /IM <image name>\n";
    return 1;
}
} // namespace

int main(int argc, char** argv) {
    bool force = false;
    std::vector<std::string> pids;
    std::vector<std::string> images;
    for (int i = 1; i < argc; ++i) {
        std::string flag = upperFlag(argv[i]);
        if (flag == "/F")
            force = true;
        else if (flag == "/T")
            continue;
        else if ((flag == "/PID" || flag == "/IM") && i + 1 < argc)
            (flag == "/PID" ? pids : images).push_back(argv[++i]);
        else
            return usage();
    }
    if (pids.empty() && images.empty())
        return usage();
    int sig = force ? SIGKILL : SIGTERM;
    int rc = 0;
    for (const std::string& p : pids) {
        char* end = nullptr;
        long id = std::strtol(p.c_str(), &end, 10);
        if (!end || *end || id <= 0 || !standin::processExists(static_cast<pid_t>(id)) ||
            kill(static_cast<pid_t>(id), sig) != 0) {
            std::cerr << "ERROR: The process \"" << p << "\" not found.\n";
            rc = 128;
            continue;
        }
        std::cout << "SUCCESS: The process with PID " << id << " has been terminated.\n";
    }
    for (const std::string& image : images) {
        std::vector<pid_t> found = byImage(image);
        if (found.empty()) {
            std::cerr << "ERROR: The process \"" << image << "\" not found.\n";
            rc = 128;
        }
        for (pid_t id : found)
            if (kill(id, sig) == 0)
                std::cout << "SUCCESS: The process \"" << image << "\" with PID " << id
                          << " has been terminated.\n";
    }
    return rc;
}
