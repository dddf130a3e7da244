// Fake of sing-box for the Linux stand-in and for Windows: "sing-box.exe run -c <file>" reads
// the JSON configuration and runs a real proxy on its inbound; a configuration it cannot use
// ends it at once with a non-zero exit code, as the real program does.
#include "http_proxy.h"
#include "net.h"
#include "program_args.h"
#include "singbox_config.h"

#include <filesystem>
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
    std::vector<std::string> args = programArguments(argc, argv);
    if (!net::start()) {
        std::cerr << "FATAL[0000] cannot start the network layer\n";
        return 1;
    }
    if (args.size() == 2 && args[1] == "version") {
        std::cout << "sing-box version 0.0.0-kestrel-fake\n";
        return 0;
    }
    if (args.size() != 4 || args[1] != "run" || args[2] != "-c")
        return usage();
    std::ifstream in(std::filesystem::u8path(args[3]), std::ios::binary);
    if (!in) {
        std::cerr << "FATAL[0000] read config at " << args[3] << ": cannot open\n";
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    ConfigRead read = readSingboxConfig(text.str());
    if (!read.config) {
        std::cerr << "FATAL[0000] " << read.error << "\n";
        return 1;
    }
    net::Socket listener = listenOn(*read.config);
    if (listener == net::kNoSocket)
        return 1;
    serveProxy(listener, *read.config);
}
