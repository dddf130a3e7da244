// The start at sign-in on Windows, through the Task Scheduler's COM interface: the task is
// registered for this user with the program and its arguments, read back, replaced, and
// removed (removing none is fine too). Under wine this runs against wine's own scheduler.
#include "host/platform/logon_start.h"

#include <gtest/gtest.h>

#include <windows.h>

using kes::host::LogonStart;
using kes::host::systemLogonStart;

namespace {

class LogonTaskTest : public ::testing::Test {
  protected:
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override {
        systemLogonStart().disable();
        CoUninitialize();
    }
};

TEST_F(LogonTaskTest, RegisterReadBackReplaceRemove) {
    LogonStart& start = systemLogonStart();
    ASSERT_TRUE(start.disable());
    EXPECT_EQ(start.registered(), LogonStart::Entry{});
    const std::string program = "C:\\Program Files\\红隼加速器\\kestrel.exe";
    ASSERT_TRUE(start.enable(program, {"--minimized"}));
    EXPECT_EQ(start.registered(), (LogonStart::Entry{program, {"--minimized"}}));
    ASSERT_TRUE(start.enable("C:\\Kestrel\\kestrel.exe", {"--minimized"}));
    EXPECT_EQ(start.registered().program, "C:\\Kestrel\\kestrel.exe");
    ASSERT_TRUE(start.disable());
    EXPECT_EQ(start.registered(), LogonStart::Entry{});
    EXPECT_TRUE(start.disable());
}

} // namespace
