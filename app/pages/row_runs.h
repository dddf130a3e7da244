#pragma once
// Rows that changed, told in as few signals as they allow: one (first, last) per run of
// neighbouring rows, for a model's dataChanged.
#include <algorithm>
#include <vector>

namespace kes {

// Sorts `rows` and calls `run(first, last)` for each run of consecutive numbers in it.
template <typename Run> void forEachRun(std::vector<int>& rows, Run run) {
    std::sort(rows.begin(), rows.end());
    for (size_t i = 0; i < rows.size();) {
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        run(rows[i], rows[j]);
        i = j + 1;
    }
}

} // namespace kes
