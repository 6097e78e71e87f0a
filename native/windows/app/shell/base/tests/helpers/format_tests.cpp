// Durations, counts and money.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "native/windows/app/shell/base/text_helpers.h"

namespace qv {
namespace {

TEST(FormatHelpers, Duration) {
    struct Case {
        const char* name;
        double seconds;
        const char* want;
    };
    const Case cases[] = {
        {"zero", 0, "00:00"},
        {"negative", -5, "00:00"},
        {"not a number", std::nan(""), "00:00"},
        {"infinite", std::numeric_limits<double>::infinity(), "00:00"},
        {"half a second", 0.5, "00:00"},
        {"fraction dropped", 59.9, "00:59"},
        {"last minute of an hour", 3599, "59:59"},
        {"one hour", 3600, "1:00:00"},
        {"ten hours", 36000, "10:00:00"},
        {"beyond 2^31 s stops at the 32-bit limit", 1e12, "596523:14:07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatDuration(c.seconds), c.want);
    }
}

TEST(FormatHelpers, Count) {
    struct Case {
        const char* name;
        int32_t count;
        const char* want;
    };
    const Case cases[] = {
        {"negative", -12, "-12"},
        {"largest plain", 9999, "9999"},
        {"first 万", 10000, "1.0万"},
        {"one decimal", 123456, "12.3万"},
        {"tie rounds to even", 12500, "1.2万"},
        {"largest 万", 99999999, "10000.0万"},
        {"first 亿", 100000000, "1.0亿"},
        {"largest count", 2147483647, "21.5亿"},
        {"smallest count", -2147483647 - 1, "-2147483648"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatCount(c.count), c.want);
    }
}

// Prices are shown as they were written, never a cent off through binary rounding.
TEST(FormatHelpers, Money) {
    struct Case {
        const char* name;
        double amount;
        const char* want;
    };
    const Case cases[] = {
        {"whole", 3, "3.00"},
        {"zero", 0, "0.00"},
        {"price 0.29", 0.29, "0.29"},
        {"price 19.99", 19.99, "19.99"},
        {"half a cent up", 1.005, "1.01"},
        {"half a cent up again", 2.675, "2.68"},
        {"tie away from zero", 0.125, "0.13"},
        {"negative", -1.005, "-1.01"},
        {"tiny negative", -0.001, "0.00"},
        {"carry into the units", 9.995, "10.00"},
        {"carry into a new digit", 99.995, "100.00"},
        {"binary tail", 0.1 + 0.2, "0.30"},
        {"one decimal", 1234.5, "1234.50"},
        {"below a cent", 0.004, "0.00"},
        {"large", 1e20, "100000000000000000000.00"},
        {"balance minus price", 99.9 - 49.9, "50.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatMoney(c.amount), c.want);
    }
}

TEST(FormatHelpers, HtmlToText) {
    struct Case {
        const char* name;
        std::string html;
        std::string want;
    };
    const Case cases[] = {
        {"closing paragraph and line break", "one</p><br>two", "one\n\ntwo"},
        {"bold tag", "<b>word</b>", "word"},
        {"line break forms", "a<BR/>b<br >c", "a\nb\nc"},
        {"upper-case closing paragraph", "a</P>b", "a\nb"},
        {"opening paragraph adds nothing", "<p>a</p>", "a"},
        {"leading and trailing breaks trimmed", "<br><br>a<br>", "a"},
        {"four entities and no others", "x&nbsp;y&amp;z&lt;&gt;&quot;&#39;", "x y&z<>&quot;&#39;"},
        {"escaped entity decoded twice", "&amp;lt;", "<"},
        {"tag name cut by the end", "a<b", "a"},
        {"shortest break tag", "a<br>", "a"},
        {"four bytes from the bracket", "a<brx", "a"},
        {"unclosed tag", "a<span class", "a"},
        {"stray closing bracket", "a>b", "ab"},
        {"attribute with a bracket", "<a title=\"x>y\">t</a>", "y\"t"},
        {"UTF-8 kept", "<i>中文</i>", "中文"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(htmlToText(c.html), c.want);
    }
}

}  // namespace
}  // namespace qv
