// libFuzzer target for the host's handler: the first byte sets up the in-memory machine
// (components there or not, a tunnel service running, sing-box processes recorded, our proxy in
// the registry, a wireguard that refuses), the rest is decoded as a channel call and handed to
// HandleVpnCall. Whatever it is asked, the handler answers with something that encodes and
// decodes again, and never crashes or hangs (the machine's clock is virtual).
#include "channel/envelope.h"
#include "fuzz_check.h"
#include "host/core/vpn_handler.h"
#include "tests/host/fake_platform.h"

#include <cstddef>
#include <cstdint>

using kes::test::FakePlatform;

namespace {
void setUp(FakePlatform& f, std::uint8_t flags) {
    if (flags & 0x01)
        f.installWireGuard();
    if (flags & 0x02)
        f.installSingbox();
    if (flags & 0x04)
        f.installService();
    if (flags & 0x08)
        f.elevated = false;
    if (flags & 0x10)
        f.files[f.inComponents("singbox-proxy.pid")] =
            std::to_string(f.addProcess(f.protectedCopy("sing-box.exe")));
    if (flags & 0x20)
        f.files[f.inComponents("singbox.pid")] =
            std::to_string(f.addProcess(f.protectedCopy("sing-box.exe"), (flags & 0x40) == 0));
    if (flags & 0x40)
        f.registry["Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"]["ProxyServer"] =
            kes::host::RegText{"127.0.0.1:10810"};
    if (flags & 0x80)
        f.wireguard.installExit = 1;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const auto call = kes::decodeCall(kes::Bytes(data + 1, data + size));
    if (!call)
        return 0;
    FakePlatform fake;
    setUp(fake, data[0]);
    const kes::Answer answer = kes::host::HandleVpnCall(fake.platform(), *call);
    const auto again = kes::decodeAnswer(kes::encodeAnswer(answer));
    KES_FUZZ_REQUIRE(again && again->kind == answer.kind && again->value == answer.value &&
                     again->code == answer.code && again->message == answer.message);
    // The machine stays answerable after whatever the call did.
    const kes::Answer status = kes::host::HandleVpnCall(fake.platform(), kes::MethodCall{"status", {}});
    KES_FUZZ_REQUIRE(status.isSuccess());
    return 0;
}
