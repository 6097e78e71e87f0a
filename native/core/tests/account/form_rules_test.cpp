// The form rules as the login dialog sees them: each pattern's accept and
// reject cases and every fixed message of qv_auth_field_error.
#include "native/core/form_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "native/core/qv_core.h"

namespace qv::core {
namespace {

enum class Pattern { Username, Email, Code };

TEST(FormPatterns, AcceptAndReject) {
    struct Case {
        const char* name;
        Pattern pattern;
        std::string value;
        bool want;
    };
    const Case cases[] = {
        {"username four letters", Pattern::Username, "abcd", true},
        {"username thirty alnum", Pattern::Username, std::string(29, 'a') + "9", true},
        {"username mixed case and digits", Pattern::Username, "AbC123", true},
        {"username three letters", Pattern::Username, "abc", false},
        {"username thirty-one letters", Pattern::Username, std::string(31, 'a'), false},
        {"username underscore", Pattern::Username, "a_bcd", false},
        {"username Chinese", Pattern::Username, "用户名字", false},
        {"username fullwidth letter", Pattern::Username, "abc\xEF\xBD\x81", false},
        {"username inner blank", Pattern::Username, "ab cd", false},
        {"username trailing line feed", Pattern::Username, "abcd\n", false},
        {"username empty", Pattern::Username, "", false},

        {"email plain", Pattern::Email, "a@b.c", true},
        {"email several dots", Pattern::Email, "first.last@mail.example.com", true},
        {"email double dot after @", Pattern::Email, "a@b..c", true},
        {"email Chinese local part", Pattern::Email, "用户@例子.中国", true},
        {"email invalid byte reads as a character", Pattern::Email, "\xFF@b.c", true},
        {"email vertical tab is not \\s", Pattern::Email, "a\vb@c.d", true},
        {"email no dot after @", Pattern::Email, "a@b", false},
        {"email dot right after @", Pattern::Email, "a@.bc", false},
        {"email dot at the end", Pattern::Email, "a@bc.", false},
        {"email blank inside", Pattern::Email, "a b@c.d", false},
        {"email tab inside", Pattern::Email, "a\tb@c.d", false},
        {"email no-break space inside", Pattern::Email,
         "a\xC2\xA0"
         "b@c.d",
         false},
        {"email ideographic space inside", Pattern::Email, "a@c\xE3\x80\x80.d", false},
        {"email line separator inside", Pattern::Email,
         "a@c.\xE2\x80\xA8"
         "d",
         false},
        {"email second @", Pattern::Email, "a@@b.c", false},
        {"email two @ apart", Pattern::Email, "a@b@c.d", false},
        {"email nothing before @", Pattern::Email, "@b.c", false},
        {"email no @", Pattern::Email, "ab.c", false},
        {"email trailing line feed", Pattern::Email, "a@b.c\n", false},

        {"code six digits", Pattern::Code, "012345", true},
        {"code five digits", Pattern::Code, "12345", false},
        {"code seven digits", Pattern::Code, "1234567", false},
        {"code letter", Pattern::Code, "12345a", false},
        {"code fullwidth digit", Pattern::Code, "12345\xEF\xBC\x91", false},
        {"code trailing line feed", Pattern::Code, "123456\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        switch (c.pattern) {
            case Pattern::Username:
                EXPECT_EQ(matchesUsernamePattern(c.value), c.want);
                break;
            case Pattern::Email:
                EXPECT_EQ(matchesEmailPattern(c.value), c.want);
                break;
            case Pattern::Code:
                EXPECT_EQ(matchesCodePattern(c.value), c.want);
                break;
        }
    }
}

// Through the exported function, as the GUI calls it: null for a valid value,
// otherwise the message.
TEST(AuthFieldError, MessagesOfEveryField) {
    struct Case {
        const char* name;
        const char* field;
        std::string value;
        std::string other;
        const char* want;  // nullptr: valid
    };
    const Case cases[] = {
        {"code valid", "code", "123456", "", nullptr},
        {"code trimmed", "code", " 123456\t", "", nullptr},
        {"code short", "code", "12345", "", "请输入 6 位数字验证码"},
        {"code empty", "code", "", "", "请输入 6 位数字验证码"},

        {"email valid", "email", "a@b.c", "", nullptr},
        {"email trimmed of ideographic space", "email",
         "\xE3\x80\x80"
         "a@b.c ",
         "", nullptr},
        {"email without dot", "email", "a@b", "", "请输入正确的邮箱地址"},
        {"email blank inside", "email", "a b@c.d", "", "请输入正确的邮箱地址"},
        {"email second @", "email", "a@@b.c", "", "请输入正确的邮箱地址"},

        {"confirm empty comes first", "confirm", "", "", "请再次输入密码"},
        {"confirm equal", "confirm", "secret1", "secret1", nullptr},
        {"confirm trailing blank differs", "confirm", "secret1 ", "secret1",
         "两次输入的密码不一致"},
        {"confirm blanks equal", "confirm", "  ", "  ", nullptr},

        {"password empty", "password", "", "", "请输入密码"},
        {"password one blank passes", "password", " ", "", nullptr},

        {"username four letters with blanks around", "username", "  abcd  ", "", nullptr},
        {"username three letters", "username", "abc", "", "用户名须为 4\u201330 位英文字母或数字"},
        {"username thirty-one letters", "username", std::string(31, 'x'), "",
         "用户名须为 4\u201330 位英文字母或数字"},
        {"username Chinese", "username", "用户名称", "", "用户名须为 4\u201330 位英文字母或数字"},
        {"username underscore", "username", "ab_cd", "", "用户名须为 4\u201330 位英文字母或数字"},

        {"identifier", "identifier", "someone", "", nullptr},
        {"identifier blanks only", "identifier", " \t\xC2\xA0", "", "请输入用户名或邮箱"},
        {"identifier empty", "identifier", "", "", "请输入用户名或邮箱"},

        {"new_password six blanks", "new_password", "      ", "",
         "密码至少 6 个字符，不能全为空格"},
        {"new_password blank and five letters", "new_password", " abcde", "", nullptr},
        {"new_password six Chinese characters", "new_password", "密码密码密码", "", nullptr},
        {"new_password five Chinese characters", "new_password", "密码密码密", "",
         "密码至少 6 个字符，不能全为空格"},
        {"new_password invalid byte counts as one", "new_password", "abcde\xFF", "", nullptr},
        {"new_password five letters", "new_password", "abcde", "",
         "密码至少 6 个字符，不能全为空格"},

        {"field names are case-sensitive", "Email", "a@b.c", "", "无效的表单字段"},
        {"unknown field", "nickname", "x", "", "无效的表单字段"},
        {"empty field name", "", "x", "", "无效的表单字段"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char* got = qv_auth_field_error(c.field, c.value.c_str(), c.other.c_str());
        if (c.want == nullptr) {
            EXPECT_EQ(got, nullptr) << got;
        } else {
            ASSERT_NE(got, nullptr);
            EXPECT_STREQ(got, c.want);
        }
        qv_free(got);
    }
}

TEST(AuthFieldError, NullArgumentsReadAsEmpty) {
    char* got = qv_auth_field_error("confirm", nullptr, nullptr);
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got, "请再次输入密码");
    qv_free(got);
    got = qv_auth_field_error(nullptr, "x", nullptr);
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got, "无效的表单字段");
    qv_free(got);
}

TEST(FormText, TrimAndCount) {
    struct Case {
        const char* name;
        std::string value;
        std::string trimmed;
        std::size_t codePoints;
    };
    const Case cases[] = {
        {"ASCII blanks", " \t\n\v\f\rab c\r\n", "ab c", 12},
        {"Unicode blanks", "\xC2\x85\xC2\xA0\xE2\x80\x80x\xE3\x80\x80", "x", 5},
        {"zero-width space is not white space", "\xE2\x80\x8Bx", "\xE2\x80\x8Bx", 2},
        {"invalid bytes stay and count one each", " \xFF\xFE ", "\xFF\xFE", 4},
        {"overlong form is invalid", "\xC0\xA0", "\xC0\xA0", 2},
        {"surrogate is invalid", "\xED\xA0\x80", "\xED\xA0\x80", 3},
        {"cut sequence counts per byte", "\xE5\xAF", "\xE5\xAF", 2},
        {"four-byte character", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", 1},
        {"blanks only", "   ", "", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::string(trimUnicodeSpace(c.value)), c.trimmed);
        EXPECT_EQ(codePointCount(c.value), c.codePoints);
    }
}

}  // namespace
}  // namespace qv::core
