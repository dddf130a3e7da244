// kestrel.exe's resources, linked into this test program as into the real one: what Explorer
// shows of the version, and the manifest's promises.
// windows.h first: the other Windows headers need its types.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<char> ownVersionBlock() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(self, &ignored);
    std::vector<char> block(size);
    if (size == 0 || !GetFileVersionInfoW(self, 0, size, block.data()))
        block.clear();
    return block;
}

std::wstring versionString(std::vector<char>& block, const wchar_t* name) {
    std::wstring path = std::wstring(L"\\StringFileInfo\\080404b0\\") + name;
    wchar_t* text = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&text), &length) || !text)
        return L"<missing>";
    return std::wstring(text, wcsnlen(text, length));
}

std::string manifest() {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)); // RT_MANIFEST
    if (!found)
        return {};
    HGLOBAL loaded = LoadResource(nullptr, found);
    return std::string(static_cast<const char*>(LockResource(loaded)), SizeofResource(nullptr, found));
}

TEST(Win32Resources, VersionBlock) {
    std::vector<char> block = ownVersionBlock();
    ASSERT_FALSE(block.empty());
    const std::wstring version = L"" KES_EXPECTED_VERSION;
    struct {
        const wchar_t* name;
        std::wstring value;
    } expected[] = {
        {L"ProductName", L"红隼加速器"}, {L"FileDescription", L"红隼加速器 - 加密网络加速客户端"},
        {L"FileVersion", version},       {L"ProductVersion", version},
        {L"InternalName", L"Kestrel"},   {L"OriginalFilename", L"kestrel.exe"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(versionString(block, e.name), e.value) << static_cast<const void*>(e.name);
    const std::wstring comments = versionString(block, L"Comments");
    EXPECT_NE(comments.find(L"Windows 10/11"), std::wstring::npos);
    EXPECT_NE(comments.find(L"x64"), std::wstring::npos);
    EXPECT_NE(comments.find(L"" KES_EXPECTED_ORIGIN), std::wstring::npos);

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, DWORD(KES_EXPECTED_VERSION_MS));
    EXPECT_EQ(fixed->dwFileVersionLS, DWORD(KES_EXPECTED_VERSION_LS));
}

TEST(Win32Resources, IconAndManifest) {
    EXPECT_NE(FindResourceW(nullptr, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14)), nullptr); // RT_GROUP_ICON
    const std::string m = manifest();
    EXPECT_NE(m.find("level=\"asInvoker\""), std::string::npos) << m;
    EXPECT_NE(m.find(">PerMonitorV2<"), std::string::npos);
    EXPECT_NE(m.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos);
}

} // namespace
