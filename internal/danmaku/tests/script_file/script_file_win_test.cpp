// The temp folder comes from GetTempPathW, so a user name outside the ANSI
// code page still gives a working path, reported in UTF-8.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "internal/danmaku/script_file.h"
#include "internal/winutil/handles.h"
#include "internal/winutil/wide.h"

namespace qv::danmaku {
namespace {

class TempFolder : public testing::Test {
  protected:
    void SetUp() override {
        wchar_t buf[MAX_PATH + 1];
        DWORD n = GetTempPathW(MAX_PATH + 1, buf);
        ASSERT_GT(n, 0u);
        // GetTempPathW returns a path ending in a backslash, so the name is appended directly. The
        // process id keeps parallel runs apart, and the two Chinese characters exercise the
        // wide-character path.
        base =
            std::wstring(buf, n) + L"qv-dm-\u7528\u6237-" + std::to_wstring(GetCurrentProcessId());
        ASSERT_TRUE(CreateDirectoryW(base.c_str(), nullptr));
        wchar_t old[MAX_PATH + 1];
        DWORD m = GetEnvironmentVariableW(L"TMP", old, MAX_PATH + 1);
        // GetEnvironmentVariableW returns the length without the terminator when the value fits,
        // but the needed buffer size when it does not. Only a length within MAX_PATH therefore
        // describes text actually held in old.
        hadTmp = m > 0 && m <= MAX_PATH;
        if (hadTmp) oldTmp.assign(old, m);
        ASSERT_TRUE(SetEnvironmentVariableW(L"TMP", base.c_str()));
    }
    void TearDown() override {
        // A null value deletes the variable.
        SetEnvironmentVariableW(L"TMP", hadTmp ? oldTmp.c_str() : nullptr);
        // Files go first, then the inner folder, then the base, because RemoveDirectoryW removes
        // only empty directories.
        for (const std::wstring& f : files) DeleteFileW(f.c_str());
        RemoveDirectoryW((base + L"\\quorvex-danmaku").c_str());
        RemoveDirectoryW(base.c_str());
    }
    std::wstring base;
    std::wstring oldTmp;
    bool hadTmp = false;
    std::vector<std::wstring> files;
};

TEST_F(TempFolder, UnicodeFolderNames) {
    const std::string folder = winutil::toUtf8(base + L"\\quorvex-danmaku");
    EXPECT_EQ(scriptFolder(), folder);

    std::string path;
    ASSERT_EQ(writeScriptFile("[Script Info]\n", 42, path), "");
    EXPECT_EQ(path, folder + "\\dm-42.ass");
    std::wstring wpath = winutil::toWide(path);
    // Recorded before the file is opened, so TearDown deletes it even if a later assertion ends
    // the test.
    files.push_back(wpath);

    winutil::Handle h(CreateFileW(wpath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(h);
    char buf[64];
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(h.get(), buf, sizeof buf, &got, nullptr));
    // Closed before TearDown, as this handle does not share delete access.
    h.reset();
    EXPECT_EQ(std::string(buf, got), "[Script Info]\n");

    // The same number again: dm-42 exists, so the second file becomes dm-43.
    std::string second;
    ASSERT_EQ(writeScriptFile("x", 42, second), "");
    files.push_back(winutil::toWide(second));
    EXPECT_EQ(second, folder + "\\dm-43.ass");
}

TEST_F(TempFolder, FolderThatCannotBeMade) {
    // A file where the folder should be.
    std::wstring blocker = base + L"\\quorvex-danmaku";
    // The temporary handle closes at the end of the statement and leaves an empty file behind.
    ASSERT_TRUE(winutil::Handle(CreateFileW(blocker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr)));
    files.push_back(blocker);
    std::string path;
    std::string err = writeScriptFile("x", 1, path);
    // rfind with position 0 tests for a prefix; the system's message after the colon is left open.
    EXPECT_EQ(err.rfind("mkdir " + winutil::toUtf8(blocker) + ": ", 0), 0u) << err;
}

}  // namespace
}  // namespace qv::danmaku
