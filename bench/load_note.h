#pragma once
// The machine's load when a figure was taken ("load 7.9 (1 min)"), for the head of a bench's
// output: other builds share the machine, and the figures mean little without it. Header-only
// and Qt-free, for every bench.
#include <fstream>
#include <string>
#include <thread>

namespace kes::bench {

inline std::string loadNote() {
    std::ifstream f("/proc/loadavg");
    std::string one;
    if (!(f >> one))
        return "load unknown";
    return "load " + one + " (1 min average, " + std::to_string(std::thread::hardware_concurrency()) +
           " cores)";
}

} // namespace kes::bench
