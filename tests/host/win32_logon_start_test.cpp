// The start at sign-in on Windows, through the Task Scheduler's COM interface: the task is
// registered for this user with the program and its arguments, read back, replaced, and
// removed (removing none is fine too). Under wine this runs against wine's own scheduler.
#include "host/platform/logon_start.h"
#include "host/platform/platform.h"

#include <gtest/gtest.h>

#include <windows.h>

using kes::host::LogonStart;
using kes::host::systemLogonStart;

namespace {

bool underWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

class LogonTaskTest : public ::testing::Test {
  protected:
    // COM as the platform thread has it.
    void SetUp() override { kes::host::enterPlatformThread(); }
    void TearDown() override {
        systemLogonStart().disable();
        kes::host::leavePlatformThread();
    }
};

TEST_F(LogonTaskTest, RegisterReadBackReplaceRemove) {
    LogonStart& start = systemLogonStart();
    ASSERT_TRUE(start.disable());
    EXPECT_EQ(start.registered(), LogonStart::Entry{});
    const std::string program = "C:\\Program Files\\红隼加速器\\kestrel.exe";
    if (underWine()) {
        // Wine's scheduler connects, opens the root folder, makes a task and deletes one, but
        // creates no log-on trigger (TriggerCollection::Create of TASK_TRIGGER_LOGON is E_NOTIMPL
        // in wine 8; the run level and the principal's user are stubs too), so nothing is
        // registered there.
        EXPECT_FALSE(start.enable(program, {"--minimized"}));
        EXPECT_EQ(start.registered(), LogonStart::Entry{});
        GTEST_SKIP() << "wine implements no log-on trigger: registering needs real Windows";
    }
    ASSERT_TRUE(start.enable(program, {"--minimized"}));
    EXPECT_EQ(start.registered(), (LogonStart::Entry{program, {"--minimized"}}));
    ASSERT_TRUE(start.enable("C:\\Kestrel\\kestrel.exe", {"--minimized"}));
    EXPECT_EQ(start.registered().program, "C:\\Kestrel\\kestrel.exe");
    ASSERT_TRUE(start.disable());
    EXPECT_EQ(start.registered(), LogonStart::Entry{});
    EXPECT_TRUE(start.disable());
}

} // namespace
