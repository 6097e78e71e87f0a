#include "internal/device/device.h"

#include <gtest/gtest.h>

#include <set>

namespace qv::device {
namespace {

TEST(DeviceId, IsAVersion4UuidWithoutHyphens) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        std::string id = NewDeviceID();
        SCOPED_TRACE(id);
        ASSERT_EQ(id.size(), 32u);
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_EQ(id[12], '4');
        EXPECT_NE(std::string("89ab").find(id[16]), std::string::npos);
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 64u);
}

TEST(DeviceName, FromHostName) {
    struct Case {
        const char* name;
        std::optional<std::string> host;
        std::string want;
    };
    const Case cases[] = {
        {"plain", "studio-pc", "studio-pc (Windows amd64)"},
        {"local suffix removed", "box.local", "box (Windows amd64)"},
        {"only the last suffix", "box.local.local", "box.local (Windows amd64)"},
        {"suffix match is case-sensitive", "box.LOCAL", "box.LOCAL (Windows amd64)"},
        {"suffix in the middle stays", "box.localnet", "box.localnet (Windows amd64)"},
        {"empty", "", "PC (Windows amd64)"},
        {"nothing but the suffix", ".local", "PC (Windows amd64)"},
        {"unreadable", std::nullopt, "PC (Windows amd64)"},
        {"non-ASCII kept", "客厅电脑", "客厅电脑 (Windows amd64)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nameForHost(c.host), c.want);
    }
}

TEST(DeviceName, OfThisMachine) {
    std::string n = Name();
    const std::string tail = " (Windows amd64)";
    ASSERT_GT(n.size(), tail.size());
    EXPECT_EQ(n.substr(n.size() - tail.size()), tail);
    EXPECT_EQ(n, nameForHost(readHostName()));
}

TEST(UserAgent, Text) { EXPECT_EQ(userAgent(), "Lumavo PC App/1.0.6 (windows; amd64)"); }

}  // namespace
}  // namespace qv::device
