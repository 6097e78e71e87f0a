// windowTextUtf8 on a real window (Windows tree, under Wine).
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "internal/winutil/wide.h"
#include "native/windows/app/shell/base/text_helpers.h"

namespace qv {
namespace {

TEST(WindowText, ReadsTheTextAsUtf8) {
    HWND w = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(w, nullptr);
    struct Case {
        const char* name;
        std::wstring text;
        std::string want;
    };
    const Case cases[] = {
        {"empty", L"", ""},
        {"ASCII", L"Quorvex", "Quorvex"},
        {"Chinese and an emoji", L"中文 \xD83D\xDE00", "中文 \xF0\x9F\x98\x80"},
        {"lone surrogate", std::wstring(1, wchar_t(0xD800)) + L"a",
         "\xEF\xBF\xBD"
         "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SetWindowTextW(w, c.text.c_str()));
        EXPECT_EQ(windowTextUtf8(w), c.want);
    }
    ASSERT_TRUE(SetWindowTextW(w, winutil::toWide("往返 text").c_str()));
    EXPECT_EQ(windowTextUtf8(w), "往返 text");
    DestroyWindow(w);
    EXPECT_EQ(windowTextUtf8(nullptr), "");
}

}  // namespace
}  // namespace qv
