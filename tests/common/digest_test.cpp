#include "common/digest.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using kes::platform::Digest;
using kes::platform::Md5;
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

// RFC 1321's test suite plus the same edges around the 64-byte block.
std::vector<Vector> md5Vectors() {
    return {
        {"empty", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"alphabet", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"alphanumerics", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"80 digits", "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {"55 bytes (padding fits)", std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {"56 bytes (padding spills)", std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {"one block", std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
        {"million a", std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
    };
}

} // namespace

TEST(Md5, KnownVectorsWholeAndInPieces) {
    std::mt19937 rng(7);
    for (const auto& v : md5Vectors()) {
        SCOPED_TRACE(v.name);
        EXPECT_EQ(Md5::of(v.input), v.digest);
        Md5 digest;
        for (std::size_t at = 0; at < v.input.size();) {
            const std::size_t piece =
                std::min(std::uniform_int_distribution<std::size_t>(0, 200)(rng), v.input.size() - at);
            digest.update(v.input.data() + at, piece);
            at += piece;
        }
        EXPECT_EQ(digest.final(), v.digest);
        EXPECT_EQ(digest.final(), "d41d8cd98f00b204e9800998ecf8427e"); // started over
    }
}

TEST(Digest, AlgorithmsKeepApart) {
    Digest md5(Digest::Algorithm::md5);
    Digest sha(Digest::Algorithm::sha256);
    md5.update("abc");
    sha.update("abc");
    EXPECT_EQ(md5.final(), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(sha.final(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    Digest moved = std::move(md5);
    moved.update("a");
    EXPECT_EQ(moved.final(), "0cc175b9c0f1b6a831c399e269772661");
}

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
