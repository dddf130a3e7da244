#include "host/core/log_sink.h"

#include "host/core/component_directory.h"

#include <filesystem>
#include <system_error>

namespace kes::host {

namespace {
namespace fs = std::filesystem;

// Paths are UTF-8 everywhere in the host; Windows wants them widened, which a char8_t text does.
fs::path pathOf(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

void appendTwo(std::string& out, unsigned n) {
    out.push_back(static_cast<char>('0' + n / 10 % 10));
    out.push_back(static_cast<char>('0' + n % 10));
}
} // namespace

std::string logTimestamp(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    const auto ms = floor<milliseconds>(t);
    const auto day = floor<days>(ms);
    const year_month_day date{day};
    const hh_mm_ss clock{ms - day};
    std::string out;
    out.reserve(24);
    out += std::to_string(static_cast<int>(date.year()));
    out.push_back('-');
    appendTwo(out, static_cast<unsigned>(date.month()));
    out.push_back('-');
    appendTwo(out, static_cast<unsigned>(date.day()));
    out.push_back('T');
    appendTwo(out, static_cast<unsigned>(clock.hours().count()));
    out.push_back(':');
    appendTwo(out, static_cast<unsigned>(clock.minutes().count()));
    out.push_back(':');
    appendTwo(out, static_cast<unsigned>(clock.seconds().count()));
    out.push_back('.');
    const auto milli = static_cast<unsigned>(clock.subseconds().count());
    out.push_back(static_cast<char>('0' + milli / 100));
    appendTwo(out, milli % 100);
    out.push_back('Z');
    return out;
}

LogSink::LogSink(std::string directory, std::string stem, std::size_t rotateBytes)
    : directory_(std::move(directory)), stem_(std::move(stem)), rotateBytes_(rotateBytes) {}

std::string LogSink::fileAt(int age) const {
    return joinPath(directory_, age == 0 ? stem_ + ".log" : stem_ + "." + std::to_string(age) + ".log");
}

bool LogSink::openLocked() {
    if (opened_)
        return out_.is_open();
    opened_ = true;
    const fs::path path = pathOf(fileAt(0));
    std::error_code ec;
    const auto existing = fs::file_size(path, ec);
    size_ = ec ? 0 : static_cast<std::size_t>(existing);
    out_.open(path, std::ios::binary | std::ios::app);
    if (!out_.is_open())
        failure_ = "the log file " + fileAt(0) + " cannot be written";
    return out_.is_open();
}

void LogSink::rotateLocked() {
    out_.close();
    std::error_code ec;
    fs::remove(pathOf(fileAt(kLogFilesKept - 1)), ec);
    for (int age = kLogFilesKept - 2; age >= 0; --age)
        fs::rename(pathOf(fileAt(age)), pathOf(fileAt(age + 1)), ec); // a missing one is no loss
    size_ = 0;
    out_.open(pathOf(fileAt(0)), std::ios::binary | std::ios::trunc);
    if (!out_.is_open())
        failure_ = "the log file " + fileAt(0) + " cannot be written after its rotation";
}

void LogSink::write(std::string_view category, std::string_view message) {
    std::string line = logTimestamp(std::chrono::system_clock::now());
    line.push_back(' ');
    line.append(category);
    line.push_back(' ');
    for (char c : message)
        line.push_back(c == '\n' || c == '\r' ? ' ' : c);
    line.push_back('\n');

    std::lock_guard lock(mutex_);
    if (!openLocked())
        return;
    if (size_ > 0 && size_ + line.size() > rotateBytes_)
        rotateLocked();
    if (!out_.is_open())
        return;
    out_.write(line.data(), static_cast<std::streamsize>(line.size()));
    out_.flush();
    if (!out_) {
        out_.close();
        failure_ = "the log file " + fileAt(0) + " cannot be written";
        return;
    }
    size_ += line.size();
}

bool LogSink::usable() const {
    std::lock_guard lock(mutex_);
    return failure_.empty();
}

std::string LogSink::failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

std::vector<std::string> LogSink::files() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> found;
    for (int age = 0; age < kLogFilesKept; ++age) {
        std::error_code ec;
        if (fs::is_regular_file(pathOf(fileAt(age)), ec))
            found.push_back(fileAt(age));
    }
    return found;
}

} // namespace kes::host
