// libFuzzer target for the files the Linux stand-in and the host read back: a sing-box pid
// file (through the handler's reader on the in-memory machine), a registry key's values file
// and a service record (both in a private state folder). The first byte picks the file. Each
// is read without a crash; the registry key still takes a value and gives it back afterwards.
#include "fuzz_check.h"
#include "host/core/singbox_processes.h"
#include "host/platform/posix/posix_registry.h"
#include "host/platform/posix/service_record.h"
#include "host/platform/posix/standin_paths.h"
#include "tests/host/fake_platform.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace {
const std::string kKey = "Software\\Kestrel\\Fuzz";
const std::string kPrefix = "kes-fuzz-standin-";

// Each run's state folder holds ".lock", locked for as long as the run lives. A folder whose lock
// nobody holds was left by a run that ended on one of libFuzzer's own paths (a crash, a time-out,
// a kill) that skip atexit: the next run removes it. A folder without ".lock" is still being made.
void removeAbandoned(const std::filesystem::path& root) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(root, ec)) {
        if (entry.path().filename().string().rfind(kPrefix, 0) != 0)
            continue;
        const int fd = ::open((entry.path() / ".lock").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            std::filesystem::remove_all(entry.path(), ec);
        ::close(fd);
    }
}

// Locked before it gets its name, so no other run ever sees it unlocked. The descriptor stays
// open until the process ends, which releases the lock however it ends.
bool lockFolder(const std::string& dir) {
    const std::string pending = dir + "/.lock.new";
    const int fd = ::open(pending.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    return fd >= 0 && ::flock(fd, LOCK_EX) == 0 && ::rename(pending.c_str(), (dir + "/.lock").c_str()) == 0;
}

std::string gStateDir;
void removeStateDir() {
    std::error_code ec;
    std::filesystem::remove_all(gStateDir, ec);
}

void writeFile(const std::string& path, const std::string& data) {
    kes::host::standin::makePath(path.substr(0, path.find_last_of('/')), 0700);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // in memory where there is such a folder: every run writes and renames files
    const std::string roots[] = {"/dev/shm", "/tmp"};
    for (const std::string& root : roots)
        removeAbandoned(root);
    for (const std::string& root : roots) {
        std::string dir = root + "/" + kPrefix + "XXXXXX";
        if (!::mkdtemp(dir.data()))
            continue;
        if (!lockFolder(dir)) {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
            continue;
        }
        gStateDir = dir;
        std::atexit(removeStateDir);
        ::setenv("XDG_STATE_HOME", dir.c_str(), 1);
        return 0;
    }
    std::abort();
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
