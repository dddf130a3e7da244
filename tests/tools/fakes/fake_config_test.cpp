// What the fakes take from their configurations, on Linux and (cross-built) under wine: the
// JSON reader under the sing-box fake, its reading of inbounds and outbounds, the wireguard
// fake's file name rules.
#include "json_reader.h"
#include "singbox_config.h"
#include "wireguard_conf.h"

#include <gtest/gtest.h>

using namespace kes::fakes;

namespace {

TEST(FakeJsonReader, ValuesAndTheirTypes) {
    JsonRead r =
        readJson(R"( {"a": [1, -2.5e1, true, false, null, "x\"\u00e9\ud83d\ude00\n"], "b": {}, "a": 7} )");
    ASSERT_TRUE(r.value) << r.error;
    const Json& root = *r.value;
    ASSERT_TRUE(root.isObject());
    // A repeated key takes the last value, in the first one's place.
    ASSERT_EQ(root.members.size(), 2u);
    EXPECT_EQ(root.members[0].first, "a");
    EXPECT_EQ(root.member("a")->number, 7);
    EXPECT_TRUE(root.member("b")->isObject());
    EXPECT_EQ(root.member("missing"), nullptr);
    EXPECT_EQ(root.textOf("a"), ""); // not a string
    EXPECT_TRUE(root.itemsOf("b").empty());

    JsonRead list = readJson(R"([1, -2.5e1, true, false, null, "x\"\u00e9\ud83d\ude00\n"])");
    ASSERT_TRUE(list.value);
    const auto& items = list.value->items;
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0].number, 1);
    EXPECT_EQ(items[1].number, -25);
    EXPECT_TRUE(items[2].boolean);
    EXPECT_EQ(items[3].type, Json::Type::Bool);
    EXPECT_FALSE(items[3].boolean);
    EXPECT_EQ(items[4].type, Json::Type::Null);
    EXPECT_EQ(items[5].text, "x\"\xc3\xa9\xf0\x9f\x98\x80\n");
}

TEST(FakeJsonReader, MalformedDocumentsAreRefusedWithTheirOffset) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"truncated_object", R"({"inbounds": [)"},
        {"trailing_comma", R"({"a": 1,})"},
        {"bare_word", R"({"a": yes})"},
        {"leading_zero", "[01]"},
        {"lone_minus", "[-]"},
        {"no_fraction_digits", "[1.]"},
        {"control_character", "[\"a\tb\"]"},
        {"bad_escape", R"(["\x"])"},
        {"lone_low_surrogate", R"(["\udc00"])"},
        {"high_surrogate_alone", R"(["\ud800x"])"},
        {"garbage_after", "{} {}"},
        {"unquoted_key", "{a: 1}"},
        {"too_deep", std::string(100, '[') + std::string(100, ']')},
        {"huge_exponent", "[1e999999]"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        JsonRead r = readJson(text);
        EXPECT_FALSE(r.value);
        EXPECT_NE(r.error.find("at offset"), std::string::npos) << r.error;
    }
    // Deep, but within the limit.
    EXPECT_TRUE(readJson(std::string(60, '[') + std::string(60, ']')).value);
}

std::string config(const std::string& inbound, const std::string& outbounds, const std::string& route = "") {
    return R"({"log":{"level":"warn"},"inbounds":[)" + inbound + R"(],"outbounds":[)" + outbounds + "]" +
           (route.empty() ? "" : R"(,"route":)" + route) + "}";
}
const std::string kMixed = R"({"type":"mixed","tag":"in","listen":"127.0.0.1","listen_port":10810})";

TEST(FakeSingboxConfig, TheServedInboundAndTheChosenOutbound) {
    ConfigRead r = readSingboxConfig(config(
        R"({"type":"tun","tag":"t"},)" + kMixed + R"(,{"type":"http","listen":"::1","listen_port":1})",
        R"({"type":"direct","tag":"direct"},{"type":"direct","tag":"proxy","inet4_bind_address":"127.0.0.2"})",
        R"({"final":"proxy"})"));
    ASSERT_TRUE(r.config) << r.error;
    EXPECT_EQ(r.config->listen, "127.0.0.1");
    EXPECT_EQ(r.config->listenPort, 10810);
    EXPECT_TRUE(r.config->socks);
    EXPECT_EQ(r.config->outboundType, "direct");
    EXPECT_EQ(r.config->bindAddress, "127.0.0.2");

    // Without "route"."final" the first outbound is taken; an http inbound speaks no SOCKS.
    r = readSingboxConfig(config(R"({"type":"http","listen":"::1","listen_port":8080})",
                                 R"({"type":"block"},{"type":"direct","inet4_bind_address":"127.0.0.2"})"));
    ASSERT_TRUE(r.config) << r.error;
    EXPECT_EQ(r.config->listen, "::1");
    EXPECT_FALSE(r.config->socks);
    EXPECT_EQ(r.config->outboundType, "block");
    EXPECT_EQ(r.config->bindAddress, "");
}

TEST(FakeSingboxConfig, ConfigurationsItRefuses) {
    const std::vector<std::tuple<const char*, std::string, std::string>> cases = {
        {"not_json", "{", "decode config"},
        {"not_an_object", "[]", "not a JSON object"},
        {"unknown_inbound", config(R"({"type":"teleport"})", R"({"type":"direct"})"), "unknown inbound type"},
        {"no_http_inbound", config(R"({"type":"tun"})", R"({"type":"direct"})"), "no mixed or http inbound"},
        {"listen_name",
         config(R"({"type":"mixed","listen":"localhost","listen_port":1})", R"({"type":"direct"})"),
         "listen must be an IP address"},
        {"port_zero",
         config(R"({"type":"mixed","listen":"127.0.0.1","listen_port":0})", R"({"type":"direct"})"),
         "invalid listen_port"},
        {"port_fraction",
         config(R"({"type":"mixed","listen":"127.0.0.1","listen_port":80.5})", R"({"type":"direct"})"),
         "invalid listen_port"},
        {"port_huge",
         config(R"({"type":"mixed","listen":"127.0.0.1","listen_port":1e300})", R"({"type":"direct"})"),
         "invalid listen_port"},
        {"port_text",
         config(R"({"type":"mixed","listen":"127.0.0.1","listen_port":"80"})", R"({"type":"direct"})"),
         "invalid listen_port"},
        {"no_outbound", config(kMixed, ""), "no outbound"},
        {"unknown_outbound", config(kMixed, R"({"type":"vless"})"), "unknown outbound type"},
        {"final_names_none", config(kMixed, R"({"type":"direct","tag":"a"})", R"({"final":"b"})"),
         "route.final names no outbound"},
        {"bind_v6", config(kMixed, R"({"type":"direct","inet4_bind_address":"::1"})"),
         "invalid inet4_bind_address"},
    };
    for (const auto& [name, json, why] : cases) {
        SCOPED_TRACE(name);
        ConfigRead r = readSingboxConfig(json);
        EXPECT_FALSE(r.config);
        EXPECT_NE(r.error.find(why), std::string::npos) << r.error;
    }
}

TEST(FakeWireGuardConf, TheTunnelIsNamedByTheFile) {
    const std::vector<std::tuple<const char*, std::string, std::string>> cases = {
        {"plain", "/var/lib/kestrel.conf", "kestrel"},
        {"no_folder", "kestrel.conf", "kestrel"},
        {"dots_and_dashes", "/x/my-tunnel.v2.conf", "my-tunnel.v2"},
        {"no_conf_ending", "/x/kestrel.txt", ""},
        {"only_ending", "/x/.conf", ""},
        {"blank_in_name", "/x/my tunnel.conf", ""},
        {"too_long", "/x/" + std::string(33, 'a') + ".conf", ""},
        {"windows_folder", "C:\\ProgramData\\Kestrel\\kestrel.conf", "kestrel"},
    };
    for (const auto& [name, path, tunnel] : cases) {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_EQ(tunnelNameOf(path, error), tunnel);
        EXPECT_EQ(error.empty(), !tunnel.empty()) << error;
    }
}

} // namespace
