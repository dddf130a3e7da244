#include "app/platform/authenticode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using kes::platform::SignatureCheck;

namespace {
std::string utf8(const std::filesystem::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

std::string writeFile(const std::string& name, const std::string& bytes) {
    const std::filesystem::path p =
        std::filesystem::temp_directory_path() / std::u8string(name.begin(), name.end());
    std::ofstream(p, std::ios::binary) << bytes;
    return utf8(p);
}

// The smallest image WinVerifyTrust will open as a portable executable: "MZ", e_lfanew, "PE\0\0".
std::string unsignedImage() {
    std::string b(512, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    b[0x3c] = 0x40;
    b[0x40] = 'P';
    b[0x41] = 'E';
    return b;
}
} // namespace

// None of these may come out as trusted; a real signed file is only at hand on real Windows.
TEST(Authenticode, NothingUnsignedPassesAsTrusted) {
    struct Case {
        const char* what;
        std::string path;
    };
    const Case cases[] = {
        {"plain text named .exe", writeFile("kes-auth-text.exe", "not a program")},
        {"unsigned image", writeFile("kes-auth-image.exe", unsignedImage())},
        {"unsigned image, cjk name", writeFile("kes-auth-\xE7\xBA\xA2\xE9\x9A\xBC.exe", unsignedImage())},
        {"missing file", utf8(std::filesystem::temp_directory_path() / "kes-auth-missing.exe")},
        {"empty path", ""},
    };
    for (const Case& c : cases) {
        const SignatureCheck verdict = kes::platform::verifyAuthenticode(c.path);
        EXPECT_NE(verdict, SignatureCheck::Trusted) << c.what;
        EXPECT_NE(verdict, SignatureCheck::Unavailable) << c.what;
    }
    for (const Case& c : cases)
        if (!c.path.empty())
            std::filesystem::remove(std::u8string(c.path.begin(), c.path.end()));
}
