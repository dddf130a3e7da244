#include "bench/figures.h"
#include "bench/goal.h"

#include <algorithm>
#include <cstdio>

namespace kes::bench {

namespace {
double percentileUs(std::vector<long long> sorted, double p) {
    if (sorted.empty())
        return 0.0;
    const auto i = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return static_cast<double>(sorted[i]) / 1000.0;
}
} // namespace

void Samples::print(const std::string& label, std::chrono::nanoseconds wall, double p50GoalUs) {
    std::vector<long long> sorted = ns_;
    std::sort(sorted.begin(), sorted.end());
    const double seconds = static_cast<double>(wall.count()) / 1e9;
    const double rate = seconds > 0 ? static_cast<double>(sorted.size()) / seconds : 0.0;
    const double p50 = percentileUs(sorted, 0.50);
    char goalText[32];
    std::snprintf(goalText, sizeof goalText, "p50 under %.0f µs", p50GoalUs);
    const std::string verdict = p50GoalUs > 0 ? goal(goalText, p50 < p50GoalUs) : kNoGoal;
    std::printf("%-58s %6zu calls  %10.0f calls/s  p50 %9.2f µs  p99 %9.2f µs  %s\n", label.c_str(),
                sorted.size(), rate, p50, percentileUs(sorted, 0.99), verdict.c_str());
    std::fflush(stdout);
}

} // namespace kes::bench
