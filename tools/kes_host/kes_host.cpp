// kes-host: drives the host's handler of the channel on this machine's platform (the Linux
// stand-in here) through the real codec and messenger, one call per run, and prints the
// answer as one JSON line; exit 1 when it answers false or an error. Its commands are the contract's methods
// (the usage lists them); those taking a configuration read it from a file, the port one takes an optional
// port.
#include "channel/envelope.h"
#include "channel/vpn_contract.h"
#include "host/core/host_channel.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

namespace {

std::string jsonText(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    return out + "\"";
}

std::string json(const kes::Value& v) {
    using T = kes::Value::Type;
    switch (v.type()) {
    case T::Absent:
        return "null";
    case T::Bool:
        return *v.asBool() ? "true" : "false";
    case T::Int32:
        return std::to_string(*v.asInt32());
    case T::Int64:
        return std::to_string(*v.asInt64());
    case T::Text:
        return jsonText(*v.asText());
    case T::List: {
        std::string out = "[";
        for (const auto& e : *v.asList())
            out += (out.size() > 1 ? "," : "") + json(e);
        return out + "]";
    }
    case T::Map: {
        std::string out = "{";
        for (const auto& [k, e] : *v.asMap())
            out += (out.size() > 1 ? "," : "") + (k.asText() ? jsonText(*k.asText()) : jsonText(json(k))) +
                   ":" + json(e);
        return out + "}";
    }
    }
    return "null";
}

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// What a false answer means, said on the answer's line; nothing for the text answers.
std::string_view falseMeans(kes::vpn::Method m) {
    using M = kes::vpn::Method;
    switch (m) {
    case M::Connect:
        return "the tunnel service does not run";
    case M::ConnectSingbox:
        return "the elevated sing-box ended right after its start";
    case M::KernelReady:
        return "wireguard.exe is not ready in the component folder";
    case M::SingboxReady:
        return "sing-box.exe is not ready in the component folder";
    case M::ConnectProxy:
        return "the proxy process ended right after its start: sing-box refused its configuration or "
               "could not listen";
    case M::SetProxy:
    case M::ClearProxy:
        return "the Internet Settings of the user could not be opened";
    case M::ProxyRunning:
        return "no fallback proxy runs";
    case M::Disconnect:
        return "something of ours still runs";
    case M::SetLogonStart:
        return "the system did not register or remove the start at sign-in";
    case M::KernelDir:
    case M::Status:
    case M::LogFiles:
    case M::Stats:
        break;
    }
    return {};
}

// The usage on `out`; 2, the exit code of a wrong command line.
int usage(std::ostream& out = std::cerr) {
    std::string plain, configured;
    for (kes::vpn::Method m : kes::vpn::kMethods) {
        if (m == kes::vpn::Method::SetProxy || m == kes::vpn::Method::SetLogonStart)
            continue;
        std::string& list = kes::vpn::takesConfiguration(m) ? configured : plain;
        list += (list.empty() ? "" : "|") + std::string(kes::vpn::methodName(m));
    }
    const std::string setProxy(kes::vpn::methodName(kes::vpn::Method::SetProxy));
    out << "usage: kes-host " << plain << "\n"
        << "       kes-host " << configured << " <file>\n"
        << "       kes-host " << setProxy << " [port]\n"
        << "       kes-host " << kes::vpn::methodName(kes::vpn::Method::SetLogonStart) << " on|off\n"
        << "One call of the host's handler on this machine, its answer as one JSON line.\n"
        << "Exit 0 when it answers success (and not false), 1 when false, an error or not implemented.\n";
    return 2;
}

// A command line it cannot take: what is wrong, then the usage; 2.
int refuse(const std::string& problem) {
    std::cerr << "kes-host: " << problem << "\n";
    return usage();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return usage();
    if (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h" || std::string(argv[1]) == "help") {
        usage(std::cout);
        return 0;
    }
    // A name outside the contract goes out as it is: the host answers it not-implemented. An
    // option is no method name.
    const std::string method = argv[1];
    if (method.size() > 1 && method[0] == '-')
        return refuse("unknown option " + method);
    const std::optional<kes::vpn::Method> known = kes::vpn::methodNamed(method);
    kes::MethodCall call{method, {}};
    if (known && kes::vpn::takesConfiguration(*known)) {
        if (argc < 3)
            return refuse(method + " needs a configuration file");
        if (argc > 3)
            return refuse(std::string("unexpected ") + argv[3]);
        auto text = readFile(argv[2]);
        if (!text) {
            std::cerr << "kes-host: cannot read " << argv[2] << "\n";
            return 2;
        }
        call = kes::vpn::call::withConfiguration(*known, *text).envelope();
    } else if (known == kes::vpn::Method::SetProxy && argc == 3) {
        char* end = nullptr;
        long port = std::strtol(argv[2], &end, 10);
        if (!end || *end || port < 1 || port > 65535)
            return refuse(std::string("the port must be a number from 1 to 65535, not ") + argv[2]);
        call = kes::vpn::call::setProxy(static_cast<std::int32_t>(port)).envelope();
    } else if (known == kes::vpn::Method::SetLogonStart && argc == 3) {
        const std::string on = argv[2];
        if (on != "on" && on != "off")
            return refuse("setLogonStart takes on or off, not " + on);
        call = kes::vpn::call::setLogonStart(on == "on").envelope();
    } else if (argc != 2) {
        return refuse(
            std::string("unexpected ") +
            argv[argc > 3 && (known == kes::vpn::Method::SetProxy || known == kes::vpn::Method::SetLogonStart)
                     ? 3
                     : 2]);
    }

    std::promise<kes::Bytes> replied;
    {
        auto messenger = kes::host::makeHostMessenger([](std::function<void()> work) { work(); });
        messenger->send(std::string(kes::vpn::kChannel), kes::encodeCall(call),
                        [&replied](kes::Bytes reply) { replied.set_value(std::move(reply)); });
        auto answer = kes::decodeAnswer(replied.get_future().get());
        if (!answer) {
            std::cout << "{\"method\":" << jsonText(method) << ",\"answer\":\"undecodable\"}" << std::endl;
            return 1;
        }
        std::cout << "{\"method\":" << jsonText(method);
        // "false" is how the handler says a call did not do what it was asked
        const bool refused = answer->value.asBool() && !*answer->value.asBool();
        // A failure is also said on stderr, in one line, with what the line's field says.
        std::string cause;
        if (answer->isSuccess()) {
            std::cout << ",\"answer\":\"success\",\"value\":" << json(answer->value);
            if (refused && known && !falseMeans(*known).empty()) {
                cause = "answered false: " + std::string(falseMeans(*known));
                std::cout << ",\"reason\":" << jsonText(std::string(falseMeans(*known)));
            } else if (refused) {
                cause = "answered false";
            }
        } else if (answer->isError()) {
            cause = "error " + answer->code + ": " + answer->message;
            std::cout << ",\"answer\":\"error\",\"code\":" << jsonText(answer->code)
                      << ",\"message\":" << jsonText(answer->message);
        } else {
            cause = "the host has no method " + method;
            std::cout << ",\"answer\":\"not_implemented\"";
        }
        std::cout << "}" << std::endl;
        if (!cause.empty())
            std::cerr << "kes-host " << method << ": " << cause << std::endl;
        return answer->isSuccess() && !refused ? 0 : 1;
    }
}
