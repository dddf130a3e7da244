// libFuzzer target for the files the Linux stand-in and the host read back: a sing-box pid
// file (through the handler's reader on the in-memory machine), a registry key's values file
// and a service record (both in a private state folder). The first byte picks the file. Each
// is read without a crash; the registry key still takes a value and gives it back afterwards.
#include "fuzz_check.h"
#include "host/core/singbox_processes.h"
#include "host/platform/posix/posix_registry.h"
#include "host/platform/posix/service_record.h"
#include "host/platform/posix/standin_paths.h"
#include "run_folder.h"
#include "tests/host/fake_platform.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {
const std::string kKey = "Software\\Kestrel\\Fuzz";

void writeFile(const std::string& path, const std::string& data) {
    kes::host::standin::makePath(path.substr(0, path.find_last_of('/')), 0700);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // every run writes and renames files
    ::setenv("XDG_STATE_HOME", kes::fuzz::makeRunFolder("standin").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
    case 0: {
        kes::test::FakePlatform fake;
        fake.installSingbox();
        const std::string pidFile = fake.inComponents("singbox-proxy.pid");
        fake.files[pidFile] = text;
        (void)kes::host::readPidFile(fake.platform(), pidFile);
        (void)kes::host::proxyProcessAlive(fake.platform());
        break;
    }
    case 1: {
        writeFile(kes::host::standin::registryFile(kKey), text);
        kes::host::standin::PosixRegistry registry;
        auto key = registry.open(kKey, kes::host::KeyAccess::Set);
        KES_FUZZ_REQUIRE(key);
        (void)key->get("ProxyServer");
        (void)key->get("ProxyEnable");
        const kes::host::RegValue value = kes::host::RegText{"127.0.0.1:10810"};
        KES_FUZZ_REQUIRE(key->set("kes fuzz\tname\\", value));
        auto again = registry.open(kKey, kes::host::KeyAccess::Query);
        KES_FUZZ_REQUIRE(again && again->get("kes fuzz\tname\\") == value);
        break;
    }
    default:
        writeFile(kes::host::standin::serviceFile("WireGuardTunnel$kestrel"), text);
        (void)kes::host::standin::readServiceRecord("WireGuardTunnel$kestrel");
        break;
    }
    return 0;
}
