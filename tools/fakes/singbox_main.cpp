// Fake of sing-box for the Linux stand-in: "sing-box.exe run -c <file>" reads the JSON
// configuration and runs a real proxy on its inbound; a configuration it cannot use ends it
// at once with a non-zero exit code, as the real program does.
#include "http_proxy.h"
#include "singbox_config.h"

#include <csignal>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

using namespace kes::fakes;

namespace {
int usage() {
    std::cerr << "usage: sing-box run -c <config.json>\n";
    return 2;
}
} // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    if (argc == 2 && std::string(argv[1]) == "version") {
        std::cout << "sing-box version 0.0.0-kestrel-fake\n";
        return 0;
    }
    if (argc != 4 || std::string(argv[1]) != "run" || std::string(argv[2]) != "-c")
        return usage();
    std::ifstream in(argv[3], std::ios::binary);
    if (!in) {
        std::cerr << "FATAL[0000] read config at " << argv[3] << ": cannot open\n";
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    ConfigRead read = readSingboxConfig(text.str());
    if (!read.config) {
        std::cerr << "FATAL[0000] " << read.error << "\n";
        return 1;
    }
    int listener = listenOn(*read.config);
    if (listener < 0)
        return 1;
    serveProxy(listener, *read.config);
}
