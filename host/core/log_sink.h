#pragma once
// A log file of timestamped lines with a category, rotated when it reaches a size: "name.log"
// is written, the older ones are "name.1.log" and "name.2.log", and no more are kept. A folder
// that cannot be written leaves the sink closed; a write then costs nothing and fails nothing.
#include <chrono>
#include <cstddef>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kes::host {

inline constexpr std::size_t kLogRotateBytes = 1 << 20;
inline constexpr int kLogFilesKept = 3;

// "2026-12-31T19:42:07.123Z": UTC, to the millisecond, the same on both sides of the channel.
std::string logTimestamp(std::chrono::system_clock::time_point t);

class LogSink {
  public:
    // `stem` without its ".log"; nothing is opened before the first write.
    LogSink(std::string directory, std::string stem, std::size_t rotateBytes = kLogRotateBytes);

    // One line: time, category, message (its line breaks become blanks, so a line is a record).
    void write(std::string_view category, std::string_view message);
    // False once the file could not be opened or written; then why, for the diagnostics.
    bool usable() const;
    std::string failure() const;
    // The files that exist, newest first.
    std::vector<std::string> files() const;

  private:
    std::string fileAt(int age) const;
    bool openLocked();
    void rotateLocked();

    mutable std::mutex mutex_;
    std::string directory_;
    std::string stem_;
    std::size_t rotateBytes_;
    std::ofstream out_;
    std::size_t size_ = 0;
    bool opened_ = false;
    std::string failure_;
};

} // namespace kes::host
