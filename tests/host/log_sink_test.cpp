// The host's log file: its lines, its rotation (three files, none past the size), a sink that
// finds its file already there, and a folder that cannot be written, which costs nothing.
#include "host/core/host_log.h"
#include "host/core/log_sink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace kes::test {
namespace {
namespace fs = std::filesystem;

struct TempDir {
    fs::path path;
    TempDir() {
        std::random_device r;
        path = fs::temp_directory_path() / ("kes-log-" + std::to_string(r()) + std::to_string(r()));
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string str() const { return path.string(); }
};

std::string read(const std::string& file) {
    std::ifstream in(fs::path(file), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

TEST(LogTimestamp, IsUtcToTheMillisecond) {
    using namespace std::chrono;
    const struct {
        sys_time<milliseconds> at;
        const char* text;
    } cases[] = {
        {sys_days{1970y / January / 1}, "1970-01-01T00:00:00.000Z"},
        {sys_days{2026y / December / 31} + 19h + 42min + 7s + 123ms, "2026-12-31T19:42:07.123Z"},
        {sys_days{2024y / February / 29} + 23h + 59min + 59s + 9ms, "2024-02-29T23:59:59.009Z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::logTimestamp(c.at), c.text);
}

TEST(LogSink, WritesTimeCategoryAndMessageOneLineEach) {
    TempDir dir;
    host::LogSink sink(dir.str(), "kestrel-host");
    sink.write("host", "connect -> true in 12 ms");
    sink.write("host", "two\nlines\rin one");
    ASSERT_EQ(sink.files().size(), 1u);
    const auto lines = linesOf(read(sink.files()[0]));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 24 + std::string(" host connect -> true in 12 ms").size());
    EXPECT_EQ(lines[0].substr(24), " host connect -> true in 12 ms");
    EXPECT_EQ(lines[0][10], 'T');
    EXPECT_EQ(lines[1].substr(24), " host two lines in one");
    EXPECT_TRUE(sink.usable());
    EXPECT_EQ(fs::path(sink.files()[0]).filename(), "kestrel-host.log");
}

// Written past the size many times over: three files, none larger than the size, the newest
// lines in the file written and the ones before them in the next older one.
TEST(LogSink, RotatesAndKeepsThreeFiles) {
    TempDir dir;
    constexpr std::size_t kSize = 300;
    host::LogSink sink(dir.str(), "kestrel-host", kSize);
    for (int i = 0; i < 200; ++i)
        sink.write("host", "call " + std::to_string(i));
    const auto files = sink.files();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(fs::path(files[0]).filename(), "kestrel-host.log");
    EXPECT_EQ(fs::path(files[1]).filename(), "kestrel-host.1.log");
    EXPECT_EQ(fs::path(files[2]).filename(), "kestrel-host.2.log");
    EXPECT_FALSE(fs::exists(dir.path / "kestrel-host.3.log"));
    for (const auto& f : files)
        EXPECT_LE(fs::file_size(f), kSize) << f;
    const auto newest = linesOf(read(files[0]));
    const auto older = linesOf(read(files[1]));
    ASSERT_FALSE(newest.empty());
    ASSERT_FALSE(older.empty());
    EXPECT_EQ(newest.back().substr(24), " host call 199");
    const int lastOlder = std::stoi(older.back().substr(older.back().rfind(' ') + 1));
    const int firstNewest = std::stoi(newest.front().substr(newest.front().rfind(' ') + 1));
    EXPECT_EQ(lastOlder + 1, firstNewest);
}

// A second run finds the file of the first: it appends, and counts what is there toward the size.
TEST(LogSink, ALaterRunAppendsAndCountsWhatIsThere) {
    TempDir dir;
    {
        host::LogSink first(dir.str(), "kestrel-host", 100);
        first.write("host", std::string(60, 'a'));
    }
    host::LogSink second(dir.str(), "kestrel-host", 100);
    second.write("host", "b");
    EXPECT_EQ(linesOf(read(second.files()[0])).size(), 1u);
    ASSERT_EQ(second.files().size(), 2u); // the first run's line made the file too big for this one
    EXPECT_NE(read(second.files()[1]).find(std::string(60, 'a')), std::string::npos);
}

TEST(LogSink, AFolderThatCannotBeWrittenCostsNothing) {
    TempDir dir;
    std::ofstream(dir.path / "plain-file") << "x";
    host::LogSink sink((dir.path / "plain-file" / "logs").string(), "kestrel-host");
    for (int i = 0; i < 3; ++i)
        sink.write("host", "status -> disconnected in 0 ms");
    EXPECT_FALSE(sink.usable());
    EXPECT_NE(sink.failure().find("cannot be written"), std::string::npos);
    EXPECT_TRUE(sink.files().empty());
}

// Before the host's log is started (a test's handler, kes-host) nothing is written anywhere,
// and the diagnostics are told so.
TEST(HostLog, NotStartedSaysSo) {
    host::logHost("host", "status -> disconnected in 0 ms");
    const host::HostLogState state = host::hostLogState();
    EXPECT_TRUE(state.files.empty());
    EXPECT_EQ(state.absence, "the host's log was not started");
}

} // namespace
} // namespace kes::test
