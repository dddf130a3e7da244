#include "common/sha256.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using kes::platform::Sha256;

namespace {

struct Vector {
    const char* name;
    std::string input;
    const char* digest;
};

// FIPS 180-2 examples plus edges around the 64-byte block and its padding.
std::vector<Vector> knownVectors() {
    return {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"55 bytes (padding fits)", std::string(55, 'a'),
         "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {"56 bytes (padding spills)", std::string(56, 'a'),
         "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {"one block", std::string(64, 'a'),
         "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {"million a", std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {"binary zeros", std::string(3, '\0'),
         "709e80c88487a2411e1ee4dfb9f22a861492d20c4765150c0c794abd70f8147c"},
    };
}

} // namespace

TEST(Sha256, KnownVectorsInOneUpdate) {
    for (const auto& v : knownVectors()) {
        SCOPED_TRACE(v.name);
        EXPECT_EQ(Sha256::of(v.input), v.digest);
    }
}

TEST(Sha256, PiecesOfAnySizeGiveTheSameDigest) {
    std::mt19937 rng(42);
    for (const auto& v : knownVectors()) {
        SCOPED_TRACE(v.name);
        Sha256 digest;
        std::size_t at = 0;
        while (at < v.input.size()) {
            std::size_t piece = std::uniform_int_distribution<std::size_t>(0, 200)(rng);
            piece = std::min(piece, v.input.size() - at);
            digest.update(v.input.data() + at, piece);
            at += piece;
        }
        EXPECT_EQ(digest.final(), v.digest);
    }
}

TEST(Sha256, StartsOverAfterFinal) {
    Sha256 digest;
    digest.update("abc");
    EXPECT_EQ(digest.final(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(digest.final(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    digest.update("abc");
    EXPECT_EQ(digest.final(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha256, MovedObjectKeepsItsState) {
    Sha256 first;
    first.update("ab");
    Sha256 second = std::move(first);
    second.update("c");
    EXPECT_EQ(second.final(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha256, OutputIsLowerCaseHex) {
    const std::string hex = Sha256::of("Kestrel");
    ASSERT_EQ(hex.size(), 64u);
    for (char c : hex)
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << c;
}
