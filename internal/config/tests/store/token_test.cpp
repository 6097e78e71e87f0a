// The login token at rest: protected for the current user, never written for
// a session-only login, a clear-text token still read, and protected data
// that does not open read as no token at all.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "internal/codec/base64.h"
#include "internal/config/store.h"
#include "tests/support/state_texts.h"
#include "tests/support/test_env.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace qv::config {
namespace {

using testenv::readBytes;
using testenv::TempHome;
using testenv::utf8Of;
using testenv::writeBytes;
using testsupport::kLoggedOutAuthMember;
namespace fs = std::filesystem;

// A complete remembered login with fixed values, so two calls with the same token can be compared
// through authJson().
Auth someLogin(const std::string& token) {
    Auth a;
    a.token = token;
    a.userId = 42;
    a.username = "ming";
    a.nickname = "小明";
    a.isVip = true;
    a.vipExpireTime = "2027-06-01 00:00:00";
    // The cast makes the product 64-bit. 1766317403 s is 11:43:23 UTC on 2025-12-21; with the
    // 120000000 ns and the 8-hour offset below it is written as 19:43:23.12+08:00.
    a.loginAtUnixNanos = int64_t(1766317403) * 1000000000 + 120000000;
    a.loginAtOffsetSeconds = 8 * 3600;
    return a;
}

class TokenTest : public ::testing::Test {
  protected:
    std::unique_ptr<Store> load() {
        std::string err;
        auto s = Store::load(err);
        EXPECT_NE(s, nullptr) << err;
        return s;
    }
    // Returns the token as it stands in the file, in protected form, in contrast to
    // Store::token(), which gives the usable one.
    std::string fileToken() {
        auto j = nlohmann::json::parse(readBytes(home.statePath()));
        return j["auth"]["token"].get<std::string>();
    }
    // Replaces the whole file with a minimal state. The text goes in without JSON escaping, so it
    // must not contain quotes or backslashes. User id 7 lets a test tell a lost token from a lost
    // login.
    void writeFileToken(const std::string& stored) {
        writeBytes(home.statePath(),
                   R"({"device_id":"00112233445566778899aabbccddeeff","auth":{"token":")" + stored +
                       R"(","user_id":7}})");
    }

    TempHome home;
};

TEST_F(TokenTest, RememberedLoginIsStoredProtectedAndReadBack) {
    const std::string token = "eyJhbGciOi.secret-token.秘密";
    auto s = load();
    ASSERT_EQ(s->update([&](State& st) { setAuth(st, someLogin(token)); }), "");
    const std::string file = readBytes(home.statePath());
    // Looks for the middle part of the token only, so even a partly readable token would be
    // caught.
    EXPECT_EQ(file.find("secret-token"), std::string::npos);
    const std::string stored = fileToken();
    EXPECT_FALSE(stored.empty());
    EXPECT_TRUE(codec::base64Decode(stored).has_value()) << stored;
    EXPECT_NE(file.find("\"login_at\": \"2025-12-21T19:43:23.12+08:00\""), std::string::npos)
        << file;

    // A second Store must read everything from disk. The result is copied into a local because
    // that temporary Store is gone at the end of the statement.
    Auth back = load()->auth();
    EXPECT_EQ(back.token, token);
    EXPECT_EQ(authJson(back), authJson(someLogin(token)));
}

// The login exists twice in different forms: complete in memory, and as logged out in the file.
// Not even the name may reach the disk, and a fresh load finds no token.
TEST_F(TokenTest, SessionOnlyLoginIsNeverWritten) {
    auto s = load();
    Auth a = someLogin("session-token");
    a.sessionOnly = true;
    ASSERT_EQ(s->update([&](State& st) { setAuth(st, a); }), "");
    const std::string file = readBytes(home.statePath());
    EXPECT_NE(file.find(kLoggedOutAuthMember), std::string::npos) << file;
    EXPECT_EQ(file.find("ming"), std::string::npos);
    EXPECT_EQ(s->auth().token, "session-token");
    EXPECT_EQ(s->auth().username, "ming");
    EXPECT_EQ(load()->auth().token, "");
}

// Each stored text fails to look like protected data in a different way, and each has to be taken
// as the token itself rather than thrown away.
TEST_F(TokenTest, ClearTextTokenIsReadAndThenWrittenProtected) {
    struct Case {
        const char* name;
        std::string stored;
    };
    const Case cases[] = {
        {"not Base64", "plain-token.with-dots"},
        {"Base64 characters but too short to be protected", "abcd1234abcd1234"},
        {"Base64 of something else", codec::base64Encode(std::string(64, 'k'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFileToken(c.stored);
        auto s = load();
        EXPECT_EQ(s->token(), c.stored);
        EXPECT_EQ(s->auth().userId, 7);
        // Saving without a change is enough to convert the file; the token then reads back the
        // same from its protected form.
        ASSERT_EQ(s->update([](State&) {}), "");
        EXPECT_NE(fileToken(), c.stored);
        EXPECT_EQ(load()->token(), c.stored);
    }
}

TEST_F(TokenTest, ProtectedDataThatDoesNotOpenIsNoToken) {
    auto s = load();
    ASSERT_EQ(s->update([](State& st) { setAuth(st, someLogin("tok-1")); }), "");
    auto blob = codec::base64Decode(fileToken());
    ASSERT_TRUE(blob.has_value());
    // Flipping one bit keeps the size and general form, so the data is still recognised as
    // protected but does not open. It must then read as no token, not as a clear-text one, while
    // the user id still loads.
    blob->back() ^= 0x01;
    writeFileToken(codec::base64Encode(*blob));
    auto again = load();
    EXPECT_EQ(again->token(), "");
    EXPECT_EQ(again->auth().userId, 7);
}

#ifndef _WIN32
TEST_F(TokenTest, AnotherUsersKeyDoesNotOpenIt) {
    auto s = load();
    ASSERT_EQ(s->update([](State& st) { setAuth(st, someLogin("tok-2")); }), "");
    // The state file stays where it is and only the key's folder changes, as if another user had
    // opened a copied file.
    testenv::setEnv("XDG_CONFIG_HOME", utf8Of(home.root() / "other-user"));
    EXPECT_EQ(load()->token(), "");
}

TEST_F(TokenTest, KeyFileIsPrivate) {
    auto s = load();
    ASSERT_EQ(s->update([](State& st) { setAuth(st, someLogin("tok-3")); }), "");
    struct stat st {};
    // Saving a login is what brings the key file into being, so update() has to come before this
    // check.
    ASSERT_EQ(stat(utf8Of(home.root() / "xdg" / "quorvex" / "token.key").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    ASSERT_EQ(stat(utf8Of(home.statePath()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(TokenTest, FailedProtectionWritesNoToken) {
    writeBytes(home.root() / "not-a-folder", "x");
    // The key's folder would have to lie inside a regular file, so no key can be created. The save
    // still succeeds, but with an empty token instead of a clear-text one.
    testenv::setEnv("XDG_CONFIG_HOME", utf8Of(home.root() / "not-a-folder"));
    auto s = load();
    ASSERT_EQ(s->update([](State& st) { setAuth(st, someLogin("tok-4")); }), "");
    EXPECT_EQ(fileToken(), "");
    EXPECT_EQ(s->token(), "tok-4") << "the login still lives in memory";
}
#endif

}  // namespace
}  // namespace qv::config
