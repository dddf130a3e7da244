#include "wireguard_conf.h"

#include <cstdio>

#include "net.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace kes::fakes {

namespace {
std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::vector<std::string> splitList(const std::string& v) {
    std::vector<std::string> out;
    std::stringstream in(v);
    std::string part;
    while (std::getline(in, part, ','))
        out.push_back(trim(part));
    return out;
}

// A WireGuard key: 32 bytes in standard base64 (44 characters, one "=").
bool validKey(const std::string& v) {
    if (v.size() != 44 || v[43] != '=')
        return false;
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < 43; ++i)
        if (alphabet.find(v[i]) == std::string::npos)
            return false;
    // The last character before "=" carries only 4 bits; the low 2 must be zero.
    return (alphabet.find(v[42]) & 3) == 0;
}

bool validNumber(const std::string& v, long lo, long hi) {
    if (v.empty() || v.size() > 6 || !std::all_of(v.begin(), v.end(), ::isdigit))
        return false;
    long n = std::stol(v);
    return n >= lo && n <= hi;
}

bool validIp(const std::string& v, int* bits) {
    unsigned char buf[16];
    if (inet_pton(AF_INET, v.c_str(), buf) == 1) {
        *bits = 32;
        return true;
    }
    if (inet_pton(AF_INET6, v.c_str(), buf) == 1) {
        *bits = 128;
        return true;
    }
    return false;
}

bool validCidr(const std::string& v) {
    auto slash = v.find('/');
    int bits = 0;
    if (!validIp(v.substr(0, slash), &bits))
        return false;
    return slash == std::string::npos || validNumber(v.substr(slash + 1), 0, bits);
}

bool validHost(const std::string& h) {
    if (h.empty() || h.size() > 253)
        return false;
    return std::all_of(h.begin(), h.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '-'; });
}

bool validEndpoint(const std::string& v) {
    std::string host;
    std::string port;
    if (!v.empty() && v[0] == '[') {
        auto close = v.find(']');
        if (close == std::string::npos || close + 1 >= v.size() || v[close + 1] != ':')
            return false;
        host = v.substr(1, close - 1);
        port = v.substr(close + 2);
        int bits = 0;
        if (!validIp(host, &bits) || bits != 128)
            return false;
    } else {
        auto colon = v.rfind(':');
        if (colon == std::string::npos)
            return false;
        host = v.substr(0, colon);
        port = v.substr(colon + 1);
        if (!validHost(host))
            return false;
    }
    return validNumber(port, 1, 65535);
}

// Our own comment lines: "# kes-dev-<name> = <value>".
void readKesComment(const std::string& line, TunnelConf& conf) {
    std::string body = trim(line.substr(1));
    auto eq = body.find('=');
    if (eq == std::string::npos)
        return;
    std::string key = lower(trim(body.substr(0, eq)));
    std::string value = trim(body.substr(eq + 1));
    if (key == "kes-dev-report")
        conf.reportUrl = value;
    else if (key == "kes-dev-fault")
        conf.fault = lower(value);
    else if (key == "kes-dev-traffic")
        std::sscanf(value.c_str(), "%lld %lld", &conf.downPerSecond, &conf.upPerSecond);
}
} // namespace

bool validTunnelName(const std::string& name) {
    if (name.empty() || name.size() > 32)
        return false;
    return std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '=' || c == '+' || c == '.' || c == '-';
    });
}

std::optional<std::string> readConfFile(const std::string& path) {
    constexpr std::size_t kMaxConf = 1 << 20;
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text(kMaxConf + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxConf)
        return std::nullopt;
    return text;
}

std::string tunnelNameOf(const std::string& confPath, std::string& error) {
    // A backslash is never part of a tunnel name, so it ends a folder on both systems.
    std::string base = confPath.substr(confPath.find_last_of("\\/") + 1);
    const std::string ext = ".conf";
    if (base.size() <= ext.size() || base.compare(base.size() - ext.size(), ext.size(), ext) != 0) {
        error = "configuration file name must end in .conf";
        return {};
    }
    std::string tunnel = base.substr(0, base.size() - ext.size());
    if (!validTunnelName(tunnel)) {
        error = "invalid tunnel name " + tunnel;
        return {};
    }
    return tunnel;
}

ConfCheck checkWireGuardConf(const std::string& text) {
    TunnelConf conf;
    enum class Section { None, Interface, Peer } section = Section::None;
    int interfaces = 0;
    std::map<std::string, std::string> iface;
    std::vector<std::map<std::string, std::string>> peers;
    std::stringstream in(text);
    std::string raw;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        return ConfCheck{std::nullopt, lineNo > 0 ? "line " + std::to_string(lineNo) + ": " + why : why};
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        std::string line = trim(raw);
        if (!line.empty() && line[0] == '#') {
            readKesComment(line, conf);
            continue;
        }
        line = trim(line.substr(0, line.find('#')));
        if (line.empty())
            continue;
        std::string l = lower(line);
        if (l == "[interface]") {
            section = Section::Interface;
            if (++interfaces > 1)
                return fail("more than one [Interface] section");
            continue;
        }
        if (l == "[peer]") {
            section = Section::Peer;
            peers.emplace_back();
            continue;
        }
        if (line[0] == '[')
            return fail("unknown section " + line);
        if (section == Section::None)
            return fail("key outside a section");
        auto eq = line.find('=');
        if (eq == std::string::npos)
            return fail("expected key = value");
        std::string key = lower(trim(line.substr(0, eq)));
        std::string value = trim(line.substr(eq + 1));
        if (value.empty())
            return fail("empty value for " + key);
        static const std::set<std::string> ifaceKeys = {"privatekey", "address", "dns",   "listenport",
                                                        "mtu",        "table",   "preup", "postup",
                                                        "predown",    "postdown"};
        static const std::set<std::string> peerKeys = {"publickey", "presharedkey", "allowedips", "endpoint",
                                                       "persistentkeepalive"};
        static const std::set<std::string> lists = {"address", "dns", "allowedips"};
        const std::set<std::string>& allowed = section == Section::Interface ? ifaceKeys : peerKeys;
        if (!allowed.count(key))
            return fail("invalid key " + key + " in its section");
        auto& target = section == Section::Interface ? iface : peers.back();
        if (target.count(key) && !lists.count(key))
            return fail("duplicate key " + key);
        target[key] = target.count(key) ? target[key] + "," + value : value;
    }

    lineNo = 0;
    if (interfaces == 0)
        return fail("no [Interface] section");
    if (!iface.count("privatekey") || !validKey(iface["privatekey"]))
        return fail("[Interface] needs a valid PrivateKey");
    if (!iface.count("address"))
        return fail("[Interface] needs an Address");
    for (const std::string& a : splitList(iface["address"]))
        if (!validCidr(a))
            return fail("invalid Address " + a);
    if (iface.count("listenport") && !validNumber(iface["listenport"], 0, 65535))
        return fail("invalid ListenPort");
    if (iface.count("mtu") && !validNumber(iface["mtu"], 576, 65535))
        return fail("invalid MTU");
    if (peers.empty())
        return fail("no [Peer] section");
    for (auto& peer : peers) {
        if (!peer.count("publickey") || !validKey(peer["publickey"]))
            return fail("[Peer] needs a valid PublicKey");
        if (!peer.count("endpoint") || !validEndpoint(peer["endpoint"]))
            return fail("[Peer] needs a valid Endpoint");
        if (peer.count("presharedkey") && !validKey(peer["presharedkey"]))
            return fail("invalid PresharedKey");
        if (peer.count("allowedips"))
            for (const std::string& a : splitList(peer["allowedips"]))
                if (!validCidr(a))
                    return fail("invalid AllowedIPs " + a);
        if (peer.count("persistentkeepalive") && peer["persistentkeepalive"] != "off" &&
            !validNumber(peer["persistentkeepalive"], 0, 65535))
            return fail("invalid PersistentKeepalive");
    }
    if (!conf.fault.empty() && conf.fault != "refuse" && conf.fault != "slow" && conf.fault != "never")
        return fail("unknown kes-dev-fault " + conf.fault);
    return {conf, {}};
}

} // namespace kes::fakes
