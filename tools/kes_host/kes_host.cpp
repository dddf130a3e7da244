// kes-host: drives the host's "kestrel/vpn" handler on this machine's platform (the Linux
// stand-in here) through the real codec and messenger, one call per run, and prints the
// answer as one JSON line.
//   kes-host status | disconnect | kernelDir | kernelReady | singboxReady | proxyRunning | clearProxy
//   kes-host connect <conf-file> | connectProxy <json-file> | connectSingbox <json-file>
//   kes-host setProxy [port]
#include "channel/envelope.h"
#include "channel/in_process_messenger.h"
#include "host/core/vpn_channel.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iostream>
#include <sstream>
#include <string>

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

int usage() {
    std::cerr
        << "usage: kes-host status|disconnect|kernelDir|kernelReady|singboxReady|proxyRunning|clearProxy\n"
           "       kes-host connect|connectProxy|connectSingbox <file>\n"
           "       kes-host setProxy [port]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return usage();
    std::string method = argv[1];
    kes::Value args;
    if (method == "connect" || method == "connectProxy" || method == "connectSingbox") {
        if (argc != 3)
            return usage();
        auto text = readFile(argv[2]);
        if (!text) {
            std::cerr << "kes-host: cannot read " << argv[2] << "\n";
            return 2;
        }
        args = kes::mapOf({{"conf", *text}});
    } else if (method == "setProxy" && argc == 3) {
        char* end = nullptr;
        long port = std::strtol(argv[2], &end, 10);
        if (!end || *end)
            return usage();
        args = kes::mapOf({{"port", static_cast<std::int32_t>(port)}});
    } else if (argc != 2) {
        return usage();
    }

    std::promise<kes::Bytes> replied;
    {
        kes::InProcessMessenger messenger([](std::function<void()> work) { work(); });
        kes::BindVpnChannel(messenger);
        messenger.send(std::string(kes::kVpnChannel), kes::encodeCall({method, args}),
                       [&replied](kes::Bytes reply) { replied.set_value(std::move(reply)); });
        auto answer = kes::decodeAnswer(replied.get_future().get());
        if (!answer) {
            std::cout << "{\"method\":" << jsonText(method) << ",\"answer\":\"undecodable\"}" << std::endl;
            return 1;
        }
        std::cout << "{\"method\":" << jsonText(method);
        if (answer->isSuccess())
            std::cout << ",\"answer\":\"success\",\"value\":" << json(answer->value);
        else if (answer->isError())
            std::cout << ",\"answer\":\"error\",\"code\":" << jsonText(answer->code)
                      << ",\"message\":" << jsonText(answer->message);
        else
            std::cout << ",\"answer\":\"not_implemented\"";
        std::cout << "}" << std::endl;
        return answer->isSuccess() ? 0 : 1;
    }
}
