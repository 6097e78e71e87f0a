// The address reader behind the watch's HLS and node decisions.
#include "internal/cdn/address.h"

#include <gtest/gtest.h>

namespace qv::cdn {
namespace {

// Each row runs the reader once and compares the three fields it lists. The path is not compared,
// so it is covered just through the extension found in it.
TEST(CdnAddress, ReadsSchemeHostAndExtension) {
    struct Case {
        const char* name;
        const char* text;
        // In a row that must fail this is false, and the three texts stay empty and unread.
        bool parses;
        const char* scheme;
        const char* hostname;
        const char* extension;
    };
    // Several rows plant a wrong answer beside the right one: "/a.m3u8?x=.mp4#y.ts" must give
    // ".m3u8", and "/v.1/play" must give none although a folder name holds a dot.
    const Case cases[] = {
        {"plain", "https://e.test/v/index.m3u8", true, "https", "e.test", ".m3u8"},
        {"scheme case", "HTTPS://E.test/a.TS", true, "https", "E.test", ".TS"},
        {"port dropped", "https://a-1.b:8443/x/s.ts", true, "https", "a-1.b", ".ts"},
        {"query and fragment", "http://h.test/a.m3u8?x=.mp4#y.ts", true, "http", "h.test", ".m3u8"},
        {"user info dropped", "https://u:p@h.test/s.ts", true, "https", "h.test", ".ts"},
        {"ipv6", "https://[::1]:443/s.ts", true, "https", "::1", ".ts"},
        {"escaped path", "https://h.test/a%2Em3u8", true, "https", "h.test", ".m3u8"},
        {"dot in folder only", "https://h.test/v.1/play", true, "https", "h.test", ""},
        {"no path", "https://h.test", true, "https", "h.test", ""},
        {"underscore host", "https://a_b.test/s.ts", true, "https", "a_b.test", ".ts"},
        {"empty", "", true, "", "", ""},
        {"opaque", "mailto:x.ts", true, "mailto", "", ""},
        {"bad port", "https://h.test:8a/s.ts", false, "", "", ""},
        {"bad escape", "https://h.test/%zz.ts", false, "", "", ""},
        {"space in host", "https://h .test/s.ts", false, "", "", ""},
        {"control character", "https://h.test/s\n.ts", false, "", "", ""},
        {"missing scheme", "://h.test/s.ts", false, "", "", ""},
        {"unclosed bracket", "https://[::1/s.ts", false, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = parseAddress(c.text);
        // A mismatch leaves the whole test, so the rows after it do not run; past this point a is
        // empty just in rows meant to fail, which the next line skips.
        ASSERT_EQ(a.has_value(), c.parses);
        if (!a) continue;
        EXPECT_EQ(a->scheme, c.scheme);
        EXPECT_EQ(a->hostname, c.hostname);
        EXPECT_EQ(a->extension, c.extension);
    }
}

}  // namespace
}  // namespace qv::cdn
