#pragma once
// Compares two byte strings (file contents, programs) without ever printing them: a mismatch
// says both sizes and SHA-256 digests, and a hex excerpt at the first difference.
#include "common/digest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

namespace kes::test {

inline std::string hexExcerpt(std::string_view bytes, std::size_t at, std::size_t length = 16) {
    std::string out;
    const std::size_t end = std::min(bytes.size(), at + length);
    for (std::size_t i = at; i < end; ++i) {
        char cell[4];
        std::snprintf(cell, sizeof cell, "%02x ", static_cast<unsigned char>(bytes[i]));
        out += cell;
    }
    return out.empty() ? std::string("(end)") : out.substr(0, out.size() - 1);
}

inline std::string describeBytes(std::string_view bytes) {
    return std::to_string(bytes.size()) + " bytes, sha256 " + platform::Sha256::of(bytes);
}

// EXPECT_TRUE(sameBytes(seen, expected)).
inline ::testing::AssertionResult sameBytes(std::string_view actual, std::string_view expected) {
    if (actual == expected)
        return ::testing::AssertionSuccess();
    const auto diff = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    const std::size_t at = static_cast<std::size_t>(diff.first - actual.begin());
    return ::testing::AssertionFailure()
           << "got " << describeBytes(actual) << "; expected " << describeBytes(expected)
           << "; first difference at byte " << at << ": got [" << hexExcerpt(actual, at) << "], expected ["
           << hexExcerpt(expected, at) << "]";
}

} // namespace kes::test
