#include "bench/messages.h"

namespace kes::bench {

MethodCall connectCall() {
    const std::string conf = "[Interface]\n"
                             "PrivateKey = yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk=\n"
                             "Address = 10.66.0.12/32\n"
                             "DNS = 1.1.1.1, 8.8.8.8\n"
                             "MTU = 1420\n"
                             "\n"
                             "[Peer]\n"
                             "PublicKey = xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=\n"
                             "PresharedKey = FpCyhws9cxwWoV4xELtfJvjJN+zQVRPISllRWgeopVE=\n"
                             "AllowedIPs = 0.0.0.0/0, ::/0\n"
                             "Endpoint = hk1.nodes.example.net:51820\n"
                             "PersistentKeepalive = 25\n";
    return {"connect", mapOf({{"conf", Value(conf)}, {"node", Value("hk-1")}, {"tunnel", Value("kestrel")}})};
}

Answer statusAnswer() {
    return Answer::success(mapOf({{"tunnel", Value(true)},
                                  {"service", Value("running")},
                                  {"proxy", Value(false)},
                                  {"proxyPid", Value(std::int32_t{0})},
                                  {"systemProxy", Value(false)},
                                  {"rxBytes", Value(std::int64_t{48'213'337'112})},
                                  {"txBytes", Value(std::int64_t{1'337'424'242})}}));
}

} // namespace kes::bench
