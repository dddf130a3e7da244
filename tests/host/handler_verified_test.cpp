// The host starts a component only from its own protected copy of the expected build.
#include "handler_fixture.h"

#include "host/core/verified_component.h"

#include <cctype>
#include <functional>

using namespace kes;
using namespace kes::test;

namespace {

const std::string kTunnelConf = "[Interface]\nPrivateKey = k\n[Peer]\nPublicKey = p\n";

// A copy of the host's that never took its place.
bool halfMadeCopies(const FakePlatform& f) {
    for (const auto& [file, content] : f.files)
        if (file.size() > 4 && file.compare(file.size() - 4, 4, ".new") == 0)
            return true;
    return false;
}

class Verified : public HandlerTest {
  protected:
    std::string copyOf(const std::string& name) { return fake.protectedCopy(name); }
    bool leftovers() const { return halfMadeCopies(fake); }
    // Every program the host started, elevated or not, in order.
    std::vector<std::string> started() const {
        std::vector<std::string> out;
        for (const auto& [id, process] : fake.processes)
            out.push_back(process.program);
        return out;
    }
};

// Whatever asks for it, a program planted under a component's name is answered as missing,
// never run, and never copied where the host starts programs from.
TEST_F(Verified, APlantedProgramNeverRuns) {
    struct Case {
        const char* method;
        std::string file;
        std::string readiness;
        std::string code;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"connect", "wireguard.exe", "kernelReady", "no_kernel", "隧道内核未就绪"},
        {"connectProxy", "sing-box.exe", "singboxReady", "no_fallback_kernel", "备用隧道内核未就绪"},
        {"connectSingbox", "sing-box.exe", "singboxReady", "no_fallback_kernel", "备用隧道内核未就绪"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        FakePlatform f;
        ChannelHarness ch(f.platform());
        f.addFile(f.inComponents(c.file), "#!/bin/sh\ntouch /tmp/owned\n");
        f.addFile(path({"app", c.file}), "another planted program");
        expectSuccess(ch.call(c.readiness), Value(false));
        expectError(ch.call(c.method, conf(c.method == std::string("connect") ? kTunnelConf : "{}")), c.code,
                    c.message);
        EXPECT_TRUE(f.runs.empty());
        EXPECT_TRUE(f.processes.empty());
        EXPECT_FALSE(f.files.count(f.protectedCopy(c.file)));
        // the genuine build, put there afterwards (the library's download), is taken
        f.installWireGuard();
        f.installSingbox();
        expectSuccess(ch.call(c.readiness), Value(true));
        EXPECT_EQ(f.files[f.protectedCopy(c.file)], FakePlatform::genuine(c.file));
    }
}

TEST_F(Verified, TheGenuineBuildIsCopiedAndStartedFromTheProtectedFolder) {
    fake.installWireGuard();
    fake.installSingbox();
    expectSuccess(call("connect", conf(kTunnelConf)), Value(true));
    expectSuccess(call("connectProxy", conf("{}")), Value(true));
    EXPECT_EQ(started(), (std::vector<std::string>{copyOf("wireguard.exe"), copyOf("sing-box.exe")}));
    EXPECT_TRUE(fake.privateDirs.count(fake.sharedDir));
    for (const char* name : {"wireguard.exe", "sing-box.exe"})
        EXPECT_EQ(fake.files[copyOf(name)], FakePlatform::genuine(name));
    EXPECT_FALSE(leftovers());
}

// The copy is checked again before each start; the user's folder cannot change what runs.
TEST_F(Verified, TheProtectedCopyIsCheckedBeforeEveryStart) {
    struct Case {
        const char* name;
        std::optional<std::string> inComponents; // content in the user's folder by then
        std::string protectedContent;            // what the protected copy holds by then
        bool ready;
        std::string copyAfter; // the protected copy afterwards
    };
    const std::string genuine = FakePlatform::genuine("wireguard.exe");
    const std::vector<Case> cases = {
        {"still_genuine_user_file_replaced", "planted", genuine, true, genuine},
        {"still_genuine_user_file_gone", std::nullopt, genuine, true, genuine},
        {"damaged_and_made_again", genuine, "damaged", true, genuine},
        {"damaged_without_a_genuine_source", "planted", "damaged", false, "damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform f;
        ChannelHarness ch(f.platform());
        f.addDir(f.sharedDir);
        f.files[f.protectedCopy("wireguard.exe")] = c.protectedContent;
        if (c.inComponents)
            f.addFile(f.inComponents("wireguard.exe"), *c.inComponents);
        expectSuccess(ch.call("kernelReady"), Value(c.ready));
        Answer a = ch.call("connect", conf(kTunnelConf));
        if (c.ready) {
            expectSuccess(a, Value(true));
            ASSERT_EQ(f.runs.size(), 1u);
            EXPECT_EQ(f.runs[0].program, f.protectedCopy("wireguard.exe"));
        } else {
            expectError(a, "no_kernel", "隧道内核未就绪");
            EXPECT_TRUE(f.runs.empty());
        }
        EXPECT_EQ(f.files[f.protectedCopy("wireguard.exe")], c.copyAfter);
    }
}

TEST_F(Verified, NothingIsTakenWhereTheCopyCannotBeTrusted) {
    struct Case {
        const char* name;
        std::function<void(FakePlatform&)> setup;
    };
    const std::vector<Case> cases = {
        {"build_without_a_digest", [](FakePlatform& f) { f.expectedDigests.clear(); }},
        {"upper_case_digest",
         [](FakePlatform& f) {
             std::string& d = f.expectedDigests["wireguard.exe"];
             for (char& ch : d)
                 ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
         }},
        {"user_file_is_a_link", [](FakePlatform& f) { f.links.insert(f.inComponents("wireguard.exe")); }},
        {"reading_fails_half_way",
         [](FakePlatform& f) { f.unreadable.insert(f.inComponents("wireguard.exe")); }},
        {"copy_cannot_take_its_place",
         [](FakePlatform& f) { f.unwritable.insert(f.protectedCopy("wireguard.exe")); }},
        // someone made a file of that name first: an elevated host checks nothing in place (and
        // has nowhere to write the configuration either)
        {"protected_folder_blocked", [](FakePlatform& f) { f.addFile(f.sharedDir, "not a folder"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform f;
        ChannelHarness ch(f.platform());
        f.installWireGuard();
        c.setup(f);
        expectSuccess(ch.call("kernelReady"), Value(false));
        if (c.name == std::string("protected_folder_blocked"))
            expectError(ch.call("connect", conf(kTunnelConf)), "conf_io", "无法写入隧道配置，请检查磁盘权限");
        else
            expectError(ch.call("connect", conf(kTunnelConf)), "no_kernel", "隧道内核未就绪");
        EXPECT_TRUE(f.runs.empty());
        EXPECT_FALSE(halfMadeCopies(f));
    }
}

TEST_F(Verified, ACopyCutShortEarlierIsReplaced) {
    fake.installWireGuard();
    fake.addDir(fake.sharedDir);
    fake.files[copyOf("wireguard.exe") + ".new"] = "half a cop";
    expectSuccess(call("connect", conf(kTunnelConf)), Value(true));
    EXPECT_EQ(fake.files[copyOf("wireguard.exe")], FakePlatform::genuine("wireguard.exe"));
    EXPECT_FALSE(leftovers());
}

// A host without administrator rights cannot keep a protected copy: it starts the user's genuine
// file only while it holds it unchanged, from its check to its start, and never a planted one;
// where files cannot be held (the stand-in) it starts nothing.
TEST_F(Verified, AHostWithoutRightsStartsOnlyAFileItHolds) {
    auto withoutRights = [](FakePlatform& f) {
        f.elevated = false;
        f.addDir(f.sharedDir);
        f.unwritable.insert(f.sharedDir);
    };
    {
        SCOPED_TRACE("planted");
        FakePlatform f;
        ChannelHarness ch(f.platform());
        withoutRights(f);
        f.addFile(f.inComponents("sing-box.exe"), "planted");
        expectSuccess(ch.call("singboxReady"), Value(false));
        expectError(ch.call("connectProxy", conf("{}")), "no_fallback_kernel", "备用隧道内核未就绪");
        EXPECT_TRUE(f.processes.empty());
    }
    {
        SCOPED_TRACE("genuine");
        FakePlatform f;
        ChannelHarness ch(f.platform());
        withoutRights(f);
        f.installSingbox();
        expectSuccess(ch.call("singboxReady"), Value(true));
        expectSuccess(ch.call("connectProxy", conf("{}")), Value(true));
        ASSERT_EQ(f.processes.size(), 1u);
        const auto& proxy = f.processes.begin()->second;
        EXPECT_EQ(proxy.program, f.inComponents("sing-box.exe"));
        EXPECT_TRUE(f.held.empty()); // let go once started
        // The proxy runs with the host's own rights, no more than the user's: its configuration
        // may lie in the user's folder. The elevated one's may not.
        EXPECT_EQ(proxy.args, (std::vector<std::string>{"run", "-c", f.inComponents("singbox-proxy.json")}));
        EXPECT_TRUE(f.privateFiles.count(f.inComponents("singbox-proxy.json")));
        expectError(ch.call("connectSingbox", conf("{}")), "conf_io", "无法写入备用通道配置");
        EXPECT_FALSE(f.files.count(f.inComponents("singbox.json")));
        EXPECT_TRUE(f.runs.empty());
        // and the host knows its proxy again to end it
        ProcessId id = f.processes.begin()->first;
        expectSuccess(ch.call("disconnect"), Value(true));
        EXPECT_FALSE(f.isAlive(id));
    }
    {
        SCOPED_TRACE("files cannot be held");
        FakePlatform f;
        ChannelHarness ch(f.platform());
        withoutRights(f);
        f.filesCanBeHeld = false;
        f.installSingbox();
        expectSuccess(ch.call("singboxReady"), Value(false));
        expectError(ch.call("connectProxy", conf("{}")), "no_fallback_kernel", "备用隧道内核未就绪");
        EXPECT_TRUE(f.processes.empty());
    }
}

// The race: a program of the user's replaces the component file between the host's check and
// its start. The protected copy is out of its reach; the user's file, for a host without rights,
// is held and cannot be replaced. Either way what runs is what was checked.
TEST_F(Verified, NoSwapBetweenTheCheckAndTheStart) {
    struct Case {
        const char* name;
        bool elevated;
        std::string component;
        std::function<Answer(ChannelHarness&, FakePlatform&)> start;
    };
    const std::vector<Case> cases = {
        {"proxy_start", true, "sing-box.exe",
         [](ChannelHarness& ch, FakePlatform&) { return ch.call("connectProxy", conf("{}")); }},
        {"proxy_start_without_rights", false, "sing-box.exe",
         [](ChannelHarness& ch, FakePlatform&) { return ch.call("connectProxy", conf("{}")); }},
        // a host without rights has wireguard.exe remove the old service
        {"uninstall_without_rights", false, "wireguard.exe",
         [](ChannelHarness& ch, FakePlatform& f) {
             f.installService();
             return ch.call("disconnect");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform f;
        ChannelHarness ch(f.platform());
        f.elevated = c.elevated;
        if (!c.elevated) {
            f.addDir(f.sharedDir);
            f.unwritable.insert(f.sharedDir);
        }
        f.installSingbox();
        f.installWireGuard();
        const std::string usersFile = f.inComponents(c.component);
        int swapped = 0;
        f.beforeStart = [&](const std::string&) { swapped += f.userReplaces(usersFile, "planted") ? 1 : 0; };
        Answer a = c.start(ch, f);
        ASSERT_TRUE(a.isSuccess()) << a.code;
        ASSERT_FALSE(f.processes.empty());
        EXPECT_EQ(f.processes.begin()->second.content, FakePlatform::genuine(c.component));
        EXPECT_EQ(swapped, c.elevated ? 1 : 0);
        f.beforeStart = nullptr;
        EXPECT_TRUE(f.userReplaces(usersFile, "planted")); // once started, the file is the user's again
    }
}

TEST(FileDigest, IsTheSha256OfARegularFile) {
    FakePlatform f;
    const std::string file = path({"user", "f.bin"});
    f.addFile(file, "abc");
    EXPECT_EQ(host::fileDigest(f.platform(), file),
              std::optional<std::string>("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(host::fileDigest(f.platform(), path({"user", "none"})), std::nullopt);
    f.links.insert(file);
    EXPECT_EQ(host::fileDigest(f.platform(), file), std::nullopt);
}

} // namespace
