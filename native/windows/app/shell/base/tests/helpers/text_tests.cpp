// Trimming and first non-blank.
#include <gtest/gtest.h>

#include <string>

#include "native/windows/app/shell/base/text_helpers.h"

namespace qv {
namespace {

TEST(TextHelpers, TrimCopy) {
    struct Case {
        const char* name;
        std::string text;
        std::string want;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"blanks only", " \t\n\v\f\r", ""},
        {"all six blanks around", " \t\n\v\f\rabc \r\n", "abc"},
        {"inner blanks kept", "  a b  ", "a b"},
        {"no-break space is not white space", "\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},
        {"multi-byte character at the edge", " 中 ", "中"},
        {"NUL is not white space", std::string("\0a", 2), std::string("\0a", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trimCopy(c.text), c.want);
    }
}

TEST(TextHelpers, FirstNonBlank) {
    EXPECT_EQ(firstNonBlank({"", "   ", " a"}), " a");  // returned with its blank
    EXPECT_EQ(firstNonBlank({"x", "y"}), "x");
    EXPECT_EQ(firstNonBlank({"", "\t"}), "");
    EXPECT_EQ(firstNonBlank({}), "");
}

}  // namespace
}  // namespace qv
