// The stand-in's start at sign-in: the XDG autostart entry it writes, reads back and removes,
// with command lines that need every kind of quoting.
#include "host/platform/posix/xdg_autostart.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using kes::host::LogonStart;
using kes::host::systemLogonStart;
using namespace kes::host::standin;
namespace fs = std::filesystem;

namespace {

class XdgAutostartTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("kes-autostart-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string entryText() const {
        std::ifstream in(dir_ / "autostart/kestrel.desktop");
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir_;
};

TEST_F(XdgAutostartTest, EnableReadBackDisable) {
    LogonStart& start = systemLogonStart();
    EXPECT_EQ(start.registered(), LogonStart::Entry{});
    ASSERT_TRUE(start.enable("/opt/kestrel/bin/kestrel", {"--minimized"}));
    EXPECT_EQ(start.registered(), (LogonStart::Entry{"/opt/kestrel/bin/kestrel", {"--minimized"}}));
    const std::string text = entryText();
    EXPECT_TRUE(text.starts_with("[Desktop Entry]\n")) << text;
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nExec=\"/opt/kestrel/bin/kestrel\" \"--minimized\"\n"), std::string::npos) << text;
    // enabling again replaces it
    ASSERT_TRUE(start.enable("/usr/bin/kestrel", {"--minimized"}));
    EXPECT_EQ(start.registered().program, "/usr/bin/kestrel");
    EXPECT_FALSE(fs::exists(dir_ / "autostart/kestrel.desktop.part"));
    ASSERT_TRUE(start.disable());
    EXPECT_FALSE(fs::exists(dir_ / "autostart/kestrel.desktop"));
    EXPECT_EQ(start.registered(), LogonStart::Entry{});
    EXPECT_TRUE(start.disable()); // none is fine
}

TEST_F(XdgAutostartTest, HomeConfigWithoutXdgConfigHome) {
    ::unsetenv("XDG_CONFIG_HOME");
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", dir_.c_str(), 1);
    EXPECT_EQ(autostartFile(), (dir_ / ".config/autostart/kestrel.desktop").string());
    ::setenv("HOME", "relative", 1);
    EXPECT_EQ(autostartFile(), "");
    EXPECT_FALSE(systemLogonStart().enable("/x", {}));
    ::setenv("HOME", home.c_str(), 1);
}

// Paths a user's folders may have: each survives the desktop entry's two levels of quoting.
TEST(XdgAutostartEntry, QuotingRoundTrips) {
    const std::vector<LogonStart::Entry> cases{
        {"/home/a b/kestrel", {"--minimized"}},       {"/home/q\"uote/kestrel", {}},
        {"/home/$HOME/`x`/kestrel", {"--minimized"}}, {"/home/back\\slash\\\\/kestrel", {"a\\"}},
        {"/home/100%/kestrel", {"%f", "%%"}},         {"/home/红隼/kestrel", {"--minimized"}},
    };
    for (const auto& c : cases) {
        const std::string text = autostartEntry(c.program, c.args);
        EXPECT_EQ(readAutostartEntry(text), c) << text;
        // no unescaped field code (a lone %) reaches the desktop
        const auto exec = text.substr(text.find("Exec="));
        for (std::size_t i = 0; i < exec.size(); ++i)
            if (exec[i] == '%') {
                ASSERT_LT(i + 1, exec.size());
                EXPECT_EQ(exec[i + 1], '%') << exec;
                ++i;
            }
    }
    EXPECT_EQ(autostartEntry("/a b/k", {"--minimized"}).find("Exec=\"/a b/k\" \"--minimized\"\n") !=
                  std::string::npos,
              true);
    EXPECT_NE(autostartEntry("/a\\b", {}).find("Exec=\"/a\\\\\\\\b\"\n"), std::string::npos);
    EXPECT_NE(autostartEntry("/a$b", {}).find("Exec=\"/a\\\\$b\"\n"), std::string::npos);
}

// Only entries this program wrote are read as its own.
TEST(XdgAutostartEntry, ForeignEntriesAreNotOurs) {
    EXPECT_FALSE(readAutostartEntry("[Desktop Entry]\nExec=\"/usr/bin/other\"\n"));
    EXPECT_FALSE(readAutostartEntry("[Desktop Entry]\nX-Kestrel-Logon-Start=true\nExec=/usr/bin/kestrel\n"));
    EXPECT_FALSE(readAutostartEntry("[Desktop Entry]\nX-Kestrel-Logon-Start=true\nExec=\"/a\\\"\n"));
    EXPECT_FALSE(readAutostartEntry("[Desktop Entry]\nX-Kestrel-Logon-Start=true\n"));
}

} // namespace
