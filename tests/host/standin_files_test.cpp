// The stand-in's file and process layers: writes that never go through a link, and the times
// that tell a recorded process from a later one with its id.
#include "standin_env.h"

#include "host/platform/platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>

using namespace kes;
using namespace kes::host;
namespace fs = std::filesystem;

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::set<std::string> namesIn(const std::string& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        out.insert(e.path().filename().string());
    return out;
}

// A hard or symbolic link named like one of the host's files, pointing at a file outside: the
// write replaces the link, and the outside file keeps its content and its mode.
TEST(StandinFiles, AWriteReplacesALinkAndNeverWritesThroughIt) {
    test::StandinEnv env;
    const std::string dir = env.root() + "/components";
    fs::create_directories(dir);
    const std::string outside = env.root() + "/outside.txt";
    for (bool hard : {true, false}) {
        for (FilePrivacy privacy : {FilePrivacy::Normal, FilePrivacy::Private}) {
            SCOPED_TRACE(std::string(hard ? "hard" : "symbolic") +
                         (privacy == FilePrivacy::Private ? " private" : " normal"));
            std::ofstream(outside, std::ios::trunc) << "the user's own file";
            ::chmod(outside.c_str(), 0644);
            const std::string name = dir + "/singbox-proxy.json";
            if (hard)
                fs::create_hard_link(outside, name);
            else
                fs::create_symlink(outside, name);

            ASSERT_TRUE(systemPlatform().files.writeFile(name, "{\"inbounds\":[]}", privacy));
            struct stat st {};
            ASSERT_EQ(::stat(outside.c_str(), &st), 0);
            EXPECT_EQ(slurp(outside), "the user's own file");
            EXPECT_EQ(st.st_mode & 0777, 0644u);
            EXPECT_EQ(st.st_nlink, 1u);
            ASSERT_EQ(::lstat(name.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_mode & 0777, privacy == FilePrivacy::Private ? 0600u : 0644u);
            EXPECT_EQ(slurp(name), "{\"inbounds\":[]}");
            EXPECT_EQ(namesIn(dir), std::set<std::string>{"singbox-proxy.json"});
            fs::remove(name);
        }
    }
}

TEST(StandinFiles, AWriteThatCannotTakeThePlaceLeavesNothing) {
    test::StandinEnv env;
    const std::string dir = env.root() + "/components";
    fs::create_directories(dir + "/singbox.json"); // a folder in the way
    EXPECT_FALSE(systemPlatform().files.writeFile(dir + "/singbox.json", "{}", FilePrivacy::Private));
    EXPECT_FALSE(systemPlatform().files.writeFile(dir + "/missing/singbox.json", "{}", FilePrivacy::Private));
    EXPECT_EQ(namesIn(dir), std::set<std::string>{"singbox.json"});
}

TEST(StandinFiles, FileTimesAndProcessStartsShareOneClock) {
    test::StandinEnv env;
    auto& p = systemPlatform();
    const auto before = std::chrono::system_clock::now();
    auto child = p.processes.startHidden("/bin/sleep", {"5"});
    ASSERT_TRUE(child);
    const std::string file = env.root() + "/singbox-proxy.pid";
    ASSERT_TRUE(p.files.writeFile(file, std::to_string(*child), FilePrivacy::Normal));
    const auto after = std::chrono::system_clock::now();

    auto started = p.processes.startTime(*child);
    auto written = p.files.modifiedTime(file);
    ASSERT_TRUE(started && written);
    // Both coarse (a clock tick): a few tens of milliseconds either way at most.
    EXPECT_GT(*started, before - std::chrono::milliseconds(50));
    EXPECT_LT(*started, after + std::chrono::milliseconds(50));
    EXPECT_GT(*written, before - std::chrono::milliseconds(50));
    EXPECT_LT(*written, after + std::chrono::milliseconds(50));
    EXPECT_LE(*started, *written + std::chrono::milliseconds(50));
    // the program by its full path, through any link in the path (/bin may lead to /usr/bin)
    EXPECT_TRUE(p.processes.runsProgram(*child, "/bin/sleep"));
    EXPECT_TRUE(p.processes.runsProgram(*child, fs::canonical("/bin/sleep").string()));
    EXPECT_FALSE(p.processes.runsProgram(*child, env.root() + "/sleep"));
    EXPECT_FALSE(p.processes.runsProgram(*child, "sleep"));

    p.processes.terminate(*child, 0, std::chrono::seconds(2));
    EXPECT_FALSE(p.processes.startTime(*child));
    EXPECT_FALSE(p.processes.runsProgram(*child, "/bin/sleep"));
    EXPECT_FALSE(p.files.modifiedTime(env.root() + "/none"));
}

} // namespace
