#pragma once
// Timing samples and the figures printed for them: calls per second, p50, p99.
#include <chrono>
#include <string>
#include <vector>

namespace kes::bench {

class Samples {
  public:
    void reserve(std::size_t n) { ns_.reserve(n); }
    void add(std::chrono::nanoseconds d) { ns_.push_back(d.count()); }
    // "<label>: N calls, X calls/s, p50 Y µs, p99 Z µs" on stdout; `wall` is the whole run. With
    // `p50GoalUs` the line ends with that goal for the p50 and whether it was met.
    void print(const std::string& label, std::chrono::nanoseconds wall, double p50GoalUs = 0);

  private:
    std::vector<long long> ns_;
};

using Clock = std::chrono::steady_clock;

} // namespace kes::bench
