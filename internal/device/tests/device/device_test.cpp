/*
 * Checks the shape and uniqueness of device ids, the naming rules for given host names, the name
 * of the running machine and the exact user-agent text. The rules are tested through nameForHost()
 * with fixed input, while the machine test compares Name() with a host name obtained by a
 * different route.
 */
#include "internal/device/device.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <string>

#ifdef _WIN32
#include <winsock2.h>
#endif

namespace qv::device {
namespace {

// Positions 12 and 16 hold the version and variant digits, which survive any random input; the set
// then shows that 64 ids in a row did not repeat.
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
    // Each row is one edge of the suffix rule: the match is exact in case, must stand at the end
    // and is applied once.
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

// The host name as another part of the system reports it: the kernel's own
// file natively, Winsock's gethostname under Windows.
std::string hostNameFromElsewhere() {
#ifdef _WIN32
    WSADATA wsa;
    // Winsock must be started before gethostname works, and WSACleanup follows only a successful
    // start.
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return "";
    char buf[256] = {};
    const bool ok = gethostname(buf, sizeof buf - 1) == 0;
    WSACleanup();
    return ok ? std::string(buf) : "";
#else
    std::ifstream in("/proc/sys/kernel/hostname");
    // An unreadable file leaves this empty, which the caller's assertion reports.
    std::string h;
    std::getline(in, h);
    return h;
#endif
}

TEST(DeviceName, OfThisMachine) {
    std::string host = hostNameFromElsewhere();
    ASSERT_FALSE(host.empty());
    if (host.size() > 6 && host.compare(host.size() - 6, 6, ".local") == 0)
        host.resize(host.size() - 6);
    // Windows may report the name in another case than the system it runs on.
    std::string got = Name();
    // tolower needs a value in unsigned char range; a plain char from a non-ASCII name could be
    // negative.
    auto lower = [](std::string t) {
        for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
        return t;
    };
    EXPECT_EQ(lower(got), lower(host + " (Windows amd64)"));
}

// The version is spelled out, so this line must change together with QV_APP_VERSION.
TEST(UserAgent, Text) { EXPECT_EQ(userAgent(), "Lumavo PC App/1.0.6 (windows; amd64)"); }

}  // namespace
}  // namespace qv::device
