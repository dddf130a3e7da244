#pragma once
// A handler bound to the in-memory machine, called through the real codec and messenger.
#include "channel_harness.h"
#include "fake_platform.h"

#include <gtest/gtest.h>

namespace kes::test {

inline const std::string kSettingsKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
inline const std::string kMarker = " [KES_CH_3_0_PROXY]";

// A live process recorded in a pid file of the component folder; by default the host's own
// sing-box, started from its protected copy.
inline ProcessId recordedProcess(FakePlatform& f, const std::string& pidFile,
                                 std::optional<std::string> program = std::nullopt) {
    f.installSingbox();
    ProcessId id = f.addProcess(program ? *program : f.protectedCopy("sing-box.exe"));
    f.files[f.inComponents(pidFile)] = std::to_string(id);
    return id;
}

class HandlerTest : public ::testing::Test {
  protected:
    FakePlatform fake;
    ChannelHarness channel{fake.platform()};

    Answer call(const std::string& method, Value args = {}) { return channel.call(method, std::move(args)); }

    static Value conf(const std::string& text) { return mapOf({{"conf", text}}); }

    void setRegistry(const std::string& name, host::RegValue v) {
        fake.registry[kSettingsKey][name] = std::move(v);
    }
    std::optional<host::RegValue> reg(const std::string& name) const {
        return fake.regGet(kSettingsKey, name);
    }

    ProcessId runningProxy() { return recordedProcess(fake, "singbox-proxy.pid"); }
    ProcessId runningElevatedSingbox() { return recordedProcess(fake, "singbox.pid"); }
    // Our own proxy setting, as setProxy leaves it.
    void ourSystemProxy() { ASSERT_EQ(call("setProxy").value, Value(true)); }
};

inline void expectSuccess(const Answer& a, const Value& v) {
    ASSERT_TRUE(a.isSuccess()) << "code " << a.code << " message " << a.message;
    EXPECT_EQ(a.value, v);
}

inline void expectError(const Answer& a, const std::string& code, const std::string& base) {
    ASSERT_TRUE(a.isError());
    EXPECT_EQ(a.code, code);
    EXPECT_EQ(a.message, base + kMarker);
    EXPECT_TRUE(a.details.isAbsent());
}

inline std::vector<milliseconds> pauses(int n, int ms) {
    return std::vector<milliseconds>(static_cast<std::size_t>(n), milliseconds(ms));
}

} // namespace kes::test
