// Method dispatch, argument rules, the component lookups and the mark removal.
#include "handler_fixture.h"

#include "host/core/call_arguments.h"
#include "host/core/zone_marks.h"

using namespace kes;
using namespace kes::test;

namespace {

TEST_F(HandlerTest, OnlyExactMethodNamesAreImplemented) {
    for (const char* name :
         {"Connect", "STATUS", "status ", " status", "", "kerneldir", "setproxy", "connectproxy", "stop"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(call(name, conf("x")).isNotImplemented());
    }
    EXPECT_TRUE(fake.runs.empty());
    EXPECT_TRUE(fake.serviceQueries.empty());
    for (const char* name :
         {"connect", "connectSingbox", "kernelReady", "singboxReady", "kernelDir", "connectProxy", "setProxy",
          "clearProxy", "proxyRunning", "disconnect", "status"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(call(name).isNotImplemented());
    }
}

TEST(CallArguments, ConfigurationText) {
    const std::vector<std::pair<Value, std::string>> cases = {
        {Value("bare"), "bare"},
        {mapOf({{"conf", "in map"}}), "in map"},
        {mapOf({{"other", "x"}, {"conf", "second key"}}), "second key"},
        {mapOf({{"conf", std::int32_t(1)}}), ""},
        {mapOf({{"conf", Value()}}), ""},
        {Value(Value::Map{{Value(std::int32_t(1)), Value("numeric key")}}), ""},
        {Value(), ""},
        {Value(true), ""},
    };
    for (const auto& [args, text] : cases)
        EXPECT_EQ(host::configurationText(args), text);
}

class Components : public HandlerTest {};

TEST_F(Components, KernelDirCreatesTheFolderAndAnswersItsPath) {
    expectSuccess(call("kernelDir"), Value(fake.componentDir()));
    EXPECT_TRUE(fake.dirs.count(fake.componentDir()));
}

TEST_F(Components, WithoutAUsableDataFolderTheProgramFolderIsUsed) {
    fake.userDataBase.reset();
    expectSuccess(call("kernelDir"), Value(path({"app", "Kestrel"})));
}

TEST_F(Components, AMissingParentStillGivesThePath) {
    fake.userDataBase = path({"gone", "local"});
    expectSuccess(call("kernelDir"), Value(path({"gone", "local", "Kestrel"})));
    expectSuccess(call("kernelReady"), Value(false));
}

TEST_F(Components, AProgramPathWithoutAFolderGivesTheCurrentFolder) {
    fake.userDataBase.reset();
    for (const char* exe : {"kestrel.exe", ""}) {
        fake.exePath = exe;
        expectSuccess(call("kernelDir"), Value(std::string(".") + host::kPathSeparator + "Kestrel"));
    }
}

// Which file of that name counts, and that the host always starts its own copy of it.
TEST_F(Components, LookupOrder) {
    const std::string besideExe = path({"app", "sing-box.exe"});
    const std::string genuine = FakePlatform::genuine("sing-box.exe");
    struct Case {
        const char* name;
        std::optional<std::string> inComponents; // content of the file in the component folder
        bool componentIsDir;
        std::optional<std::string> besideProgram;
        bool ready;
    };
    const std::vector<Case> cases = {
        {"none", {}, false, {}, false},
        {"component_folder", genuine, false, {}, true},
        {"beside_program", {}, false, genuine, true},
        {"both", genuine, false, genuine, true},
        {"a_folder_of_that_name_is_passed_over", {}, true, genuine, true},
        {"only_a_folder", {}, true, {}, false},
        {"another_program_is_passed_over", "planted", false, genuine, true},
        {"only_other_programs", "planted", false, "planted too", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform f;
        ChannelHarness ch(f.platform());
        if (c.inComponents)
            f.addFile(f.inComponents("sing-box.exe"), *c.inComponents);
        if (c.componentIsDir)
            f.addDir(f.inComponents("sing-box.exe"));
        if (c.besideProgram)
            f.addFile(besideExe, *c.besideProgram);
        expectSuccess(ch.call("singboxReady"), Value(c.ready));
        expectSuccess(ch.call("kernelReady"), Value(false));
        Answer started = ch.call("connectProxy", conf("{}"));
        if (!c.ready) {
            expectError(started, "no_fallback_kernel", "备用隧道内核未就绪");
            EXPECT_TRUE(f.processes.empty());
            EXPECT_FALSE(f.files.count(f.protectedCopy("sing-box.exe")));
            continue;
        }
        ASSERT_FALSE(f.processes.empty());
        EXPECT_EQ(f.processes.rbegin()->second.program, f.protectedCopy("sing-box.exe"));
        EXPECT_TRUE(f.isAlive(f.processes.rbegin()->first));
        EXPECT_EQ(f.files[f.protectedCopy("sing-box.exe")], genuine);
    }
}

TEST_F(Components, MarksGoFromOurOwnFilesOnly) {
    const std::vector<std::string> ours = {
        fake.exePath,
        path({"app", "data", "app.so"}),
        path({"app", "data", "icudtl.dat"}),
        path({"app", "data", "assets", "fonts", "a.ttf"}),
    };
    const std::vector<std::string> notOurs = {
        path({"app", "setup.exe"}),             // a neighbour in the program's folder
        path({"app", "other", "x.pdf"}),        // a neighbour's folder
        path({"app", "data", "loop", "y.bin"}), // behind a link
    };
    for (const std::string& f : ours) {
        fake.addFile(f);
        fake.marked.insert(f);
    }
    for (const std::string& f : notOurs) {
        fake.addFile(f);
        fake.marked.insert(f);
    }
    fake.links.insert(path({"app", "data", "loop"}));
    host::stripZoneMarks(fake.platform());
    for (const std::string& f : ours)
        EXPECT_FALSE(fake.marked.count(f)) << f;
    for (const std::string& f : notOurs)
        EXPECT_TRUE(fake.marked.count(f)) << f;
}

TEST_F(Components, MarkRemovalWithoutADataFolderOrProgramPath) {
    fake.marked.insert(fake.exePath);
    host::stripZoneMarks(fake.platform());
    EXPECT_FALSE(fake.marked.count(fake.exePath));
    fake.exePath.clear();
    host::stripZoneMarks(fake.platform()); // nothing to do, nothing breaks
}

} // namespace
