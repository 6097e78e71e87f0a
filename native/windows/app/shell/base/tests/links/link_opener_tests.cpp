#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/windows/app/shell/base/base_objects.h"
#include "native/windows/app/shell/base/link_opener.h"

namespace {

TEST(LinkOpener, OnlyWebAddressesWithAHostReachTheShell) {
    struct Case {
        const char* name;
        std::string url;
        const char* shellGets;  // null: the shell is not called
    };
    const Case cases[] = {
        {"plain https", "https://pay.example.com/order?id=1", "https://pay.example.com/order?id=1"},
        {"upper-case scheme", "HTTP://example.com", "HTTP://example.com"},
        {"trimmed, trailing line break dropped", "  https://example.com/a\r\n",
         "https://example.com/a"},
        {"non-ASCII kept", "https://例子.com/片", "https://例子.com/片"},
        {"empty", "", nullptr},
        {"only blanks", " \t\r\n", nullptr},
        {"file path", "C:\\Windows\\notepad.exe", nullptr},
        {"program name", "calc", nullptr},
        {"other scheme", "file:///C:/x", nullptr},
        {"javascript", "javascript:alert(1)", nullptr},
        {"no host", "https:///path", nullptr},
        {"user information", "https://evil@example.com/", nullptr},
        {"line break inside", "https://example.com/\nC:\\x", nullptr},
        {"space inside", "https://example.com/a b", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qv::FreshBase world;  // the recorder below goes with the row
        std::vector<std::string> calls;
        qv::setShellOpen([&](const std::string& a) {
            calls.push_back(a);
            return true;
        });
        bool ok = qv::openLink(c.url);
        if (c.shellGets) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(calls, std::vector<std::string>{c.shellGets});
        } else {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(calls.empty());
        }
    }
}

TEST(LinkOpener, ShellRefusalIsReported) {
    qv::FreshBase world;
    qv::setShellOpen([](const std::string&) { return false; });
    EXPECT_FALSE(qv::openLink("https://example.com"));
}

}  // namespace
