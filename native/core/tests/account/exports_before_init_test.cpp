// The account functions of the flat interface before qv_init has succeeded:
// fixed replies, no crash, nothing sent.
#include <gtest/gtest.h>

#include <string>

#include "native/core/qv_core.h"

namespace {

std::string take(char* p) {
    std::string s = p ? p : "<null>";
    qv_free(p);
    return s;
}

TEST(AccountExports, BeforeInit) {
    const std::string generic = R"({"ok":false,"message":"序列化失败"})";
    EXPECT_EQ(take(qv_login("tester", "secret123", 1)), generic);
    EXPECT_EQ(take(qv_register("abcd", "a@b.c", "secret", "123456")), generic);
    EXPECT_EQ(take(qv_refresh_profile()), generic);
    EXPECT_EQ(take(qv_logout()), R"({"ok":true})");
    EXPECT_EQ(take(qv_auth_field_error("code", "123456", nullptr)), "<null>");
}

}  // namespace
