#pragma once
// The end of a figure's line: its goal and whether this run met it, so that the output can be
// judged without the notes that set the goals. Header-only: the Qt-free host bench uses it too.
#include <string>

namespace kes::bench {

inline std::string goal(const std::string& what, bool met) {
    return "(goal " + what + ": " + (met ? "met" : "NOT met") + ")";
}

// A figure that is there to be read beside the others, with no goal of its own.
inline const char* const kNoGoal = "(no goal)";

} // namespace kes::bench
