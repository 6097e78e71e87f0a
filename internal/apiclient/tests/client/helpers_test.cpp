// The pipeline's pure helpers: paths, query texts, form encoding, error texts
// and classification, reason phrases, UTF-8 handling.
#include <gtest/gtest.h>

#include "internal/apiclient/pipeline.h"

namespace qv::apiclient {
namespace {

// Checks functions that need no client or network: text or JSON goes in, and a text, number or
// flag comes out. Together they cover a request's way through the pipeline, from building its path
// and query to judging an error and reading or writing the envelope. Most tests are tables whose
// rows don't depend on each other.
TEST(NormalizePath, PrefixesTheApiRoot) {
    // The root counts as present when it is the whole path or is followed by a slash. So "/app/v1"
    // stays as it is, while "/app/v10/x" merely begins with the same letters and gets the prefix.
    // Blanks are trimmed and a missing first slash is added.
    struct Case {
        const char* in;
        const char* want;
    } cases[] = {
        {"users/me", "/app/v1/users/me"},
        {"/users/me", "/app/v1/users/me"},
        {"  /users/me  ", "/app/v1/users/me"},
        {"", "/app/v1/"},
        {"/app/v1", "/app/v1"},
        {"/app/v1/config", "/app/v1/config"},
        {"app/v1/config", "/app/v1/config"},
        {"/app/v10/x", "/app/v1/app/v10/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(normalizePath(c.in), c.want);
    }
}

TEST(PlainPaths, OnlyTheThreeUnsealedEndpoints) {
    EXPECT_TRUE(isPlainPath("config"));
    EXPECT_TRUE(isPlainPath("/version"));
    EXPECT_TRUE(isPlainPath("/app/v1/exchange"));
    // The whole path is compared after the root is added, so a path below one of the three does
    // not count.
    EXPECT_FALSE(isPlainPath("/config/x"));
    EXPECT_FALSE(isPlainPath("users/me"));
    EXPECT_TRUE(isQueryMethod("DELETE"));
    EXPECT_FALSE(isQueryMethod("POST"));
    EXPECT_TRUE(isPureRead("HEAD"));
    // DELETE is a query method but not a pure read, so the two tests can't stand in for each
    // other.
    EXPECT_FALSE(isPureRead("DELETE"));
}

TEST(RequestLine, MethodsAreTokensAndPathsHaveNoBlanksOrControls) {
    // A row with a false result breaks one of the two checks and keeps the other part valid. The
    // NUL row gives its length, 9 + 1 + 1 = 11, because a plain C string would end at the NUL.
    // Bytes of UTF-8 characters are allowed.
    struct Case {
        const char* name;
        std::string method, path;
        bool want;
    } cases[] = {
        {"plain", "GET", "/app/v1/users/me", true},
        {"odd token", "M-SEARCH", "/app/v1/a?b=c", true},
        {"utf-8 path", "GET", "/app/v1/搜索", true},
        {"empty method", "", "/app/v1/x", false},
        {"blank in method", "GE T", "/app/v1/x", false},
        {"line break in method", "GET\r\nX-Evil: 1", "/app/v1/x", false},
        {"blank in path", "GET", "/app/v1/a b", false},
        {"line break in path", "GET", "/app/v1/a\r\nHost: evil", false},
        {"tab in path", "GET", "/app/v1/a\tb", false},
        {"NUL in path", "GET", std::string("/app/v1/a\0b", 11), false},
        {"DEL in path", "GET", "/app/v1/a\x7f", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(validMethod(c.method) && validPath(c.path), c.want);
    }
}

TEST(QueryValues, KeepsOnlyMembersWithText) {
    // Members that are null or an empty text are dropped. The rest become their shortest text:
    // 2.50 gives "2.5" and 3.0 gives "3".
    Query q = queryValues(R"({"page":1,"q":"","kind":null,"vip":true,"price":2.50,"n":3.0})");
    Query want{{"page", {"1"}}, {"vip", {"true"}}, {"price", {"2.5"}}, {"n", {"3"}}};
    EXPECT_EQ(q, want);
    // Input that is blank, broken or not an object gives an empty query, not an error.
    for (const char* empty : {"", "  ", "null", "[1]", "{bad", "\"x\""}) {
        SCOPED_TRACE(empty);
        EXPECT_TRUE(queryValues(empty).empty());
    }
}

TEST(AnyString, ShortestDecimalWithoutExponent) {
    // Large and small numbers are written out in digits: 1e-7 becomes "0.0000001". The two 64-bit
    // limits must come back digit for digit, which a detour through a double would not keep.
    struct Case {
        const char* json;
        const char* want;
    } cases[] = {
        {"2.50", "2.5"},
        {"3.0", "3"},
        {"12", "12"},
        {"2023", "2023"},
        {"0.25", "0.25"},
        {"-1.5", "-1.5"},
        {"1e20", "100000000000000000000"},
        {"1e-7", "0.0000001"},
        {"0.1", "0.1"},
        {"true", "true"},
        {"false", "false"},
        {"null", ""},
        {"\"abc\"", "abc"},
        {"18446744073709551615", "18446744073709551615"},
        {"-9223372036854775808", "-9223372036854775808"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(anyString(Json::parse(c.json)), c.want);
    }
}

TEST(AnyFloat, NumbersTextsAndFlags) {
    // A text has to be a number as a whole, apart from blanks around it: " 2.25 " gives 2.25 but
    // "3x" gives 0. Flags count as 1 and 0; null, lists and objects give 0.
    struct Case {
        const char* json;
        double want;
    } cases[] = {
        {"1.5", 1.5},  {"7", 7},       {"\" 2.25 \"", 2.25}, {"\"abc\"", 0}, {"\"\"", 0},
        {"\"3x\"", 0}, {"true", 1},    {"false", 0},         {"null", 0},    {"[1]", 0},
        {"{}", 0},     {"\"-4\"", -4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(anyFloat(Json::parse(c.json)), c.want);
    }
    EXPECT_EQ(anyFloat(Json()), 0);
}

TEST(EncodeQuery, KeysInByteOrderFormEscaped) {
    // Byte order puts capitals before small letters and UTF-8 last: Z is 0x5A, p 0x70, q 0x71 and
    // the first byte of 名 0xE5.
    Query q{{"q", {"a b&c"}}, {"Z", {"1"}}, {"page", {"2"}}, {"名", {"值"}}};
    EXPECT_EQ(encodeQuery(q), "Z=1&page=2&q=a+b%26c&%E5%90%8D=%E5%80%BC");
    EXPECT_EQ(encodeQuery({}), "");
    // A plus sign must be escaped, because in form encoding a bare one means a blank.
    EXPECT_EQ(encodeQuery({{"k", {"-_.~+/="}}}), "k=-_.~%2B%2F%3D");
}

TEST(FriendlyError, ByKeyWordsOfTheText) {
    // Key words are found in any case, as "Timeout" shows. A text without one of them is passed on
    // unchanged, so messages of the service reach the user.
    struct Case {
        Error e;
        const char* want;
    } cases[] = {
        {Error::network("context deadline exceeded"), "网络超时，请检查网络"},
        {Error::network("connect Timeout"), "网络超时，请检查网络"},
        {Error::network("dial tcp: lookup x: no such host"), "无法解析服务器地址"},
        {Error::network("dial tcp: connection refused"), "服务器拒绝连接"},
        {Error::other("密钥交换被拒绝: 不行"), "密钥交换被拒绝: 不行"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.e.text);
        EXPECT_EQ(friendlyError(c.e), c.want);
    }
}

TEST(ErrorRules, UnreachableTransientAndNeverConnected) {
    // A reply with status 502: the service was reached but failed, so neverConnected must be
    // false.
    Error api{ErrorKind::Api, "bad gateway", 502, 502};
    struct Case {
        const char* name;
        Error e;
        // The rules are independent. A time-out is not neverConnected, since the request may have
        // arrived. A cut stream is transient although the domain was reachable. A page that is not
        // JSON speaks against the domain but is not transient. Errors of kind other are judged by
        // their text, and wrapping keeps the network kind.
        bool unreachable, transient, neverConnected;
    } cases[] = {
        {"5xx reply", api, true, true, false},
        {"refused", Error::network("connection refused"), true, true, true},
        {"no host", Error::network("lookup a.test: no such host"), true, true, true},
        {"time-out", Error::network("context deadline exceeded"), true, true, false},
        {"wrapped network", Error::network("connection reset").wrapped("密钥交换请求失败: "), true,
         true, false},
        {"cut stream", {ErrorKind::UnexpectedEof, "unexpected EOF"}, false, true, false},
        {"non-JSON", Error::other("服务端返回非 JSON（HTTP 200）: <html>"), true, false, false},
        {"plain non-JSON", Error::other("HTTP 502 非 JSON 响应"), true, false, false},
        {"tls text", Error::other("tls: handshake failure"), true, false, false},
        {"reset text", Error::other("read: connection reset by peer"), true, true, false},
        {"service message", Error::other("密钥交换被拒绝: no"), false, false, false},
        {"none", Error::none(), false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(domainUnreachable(c.e), c.unreachable);
        EXPECT_EQ(isTransientErr(c.e), c.transient);
        EXPECT_EQ(neverConnected(c.e), c.neverConnected);
    }
}

TEST(ReasonPhrase, StandardTexts) {
    EXPECT_EQ(reasonPhrase(204), "No Content");
    EXPECT_EQ(reasonPhrase(404), "Not Found");
    EXPECT_EQ(reasonPhrase(503), "Service Unavailable");
    // A status without a standard phrase gives an empty text.
    EXPECT_EQ(reasonPhrase(599), "");
}

TEST(Utf8, CutsAtCharacterBoundariesAndRepairs) {
    std::string s = std::string(199, 'a') + "中";  // the character spans bytes 199..201
    // Cutting at 200 would keep one byte of the three, so the cut moves back to 199. At 202 the
    // text fits exactly and stays whole.
    EXPECT_EQ(cutUtf8(s, 200), std::string(199, 'a'));
    EXPECT_EQ(cutUtf8(s, 202), s);
    EXPECT_EQ(cutUtf8("ab", 200), "ab");
    // Each byte that can't be read is replaced on its own: 0xFF gives one U+FFFD, the two bytes of
    // the unfinished character give two. The literals are split because a hex escape would take
    // the following "b" as another digit.
    EXPECT_EQ(repairUtf8("a\xff"
                         "b\xe4\xb8"),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(repairUtf8("\xed\xa0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
    EXPECT_EQ(repairUtf8("中文ok"), "中文ok");
}

TEST(Envelope, ReadsStrictlyAndWritesInFieldOrder) {
    Envelope e;
    // Set before parsing: it stands unless the body brings an http_status of its own.
    e.httpStatus = 200;
    ASSERT_TRUE(parseEnvelope(
        R"({"meta":{"p":1},"data":[1,"x"],"message":"好","code":201,"request_id":"r1",)"
        R"("timestamp":1700000000,"error":{"type":"t"},"extra":1})",
        e));
    // The output order is fixed whatever the order of the input, and the unknown member "extra" is
    // dropped.
    EXPECT_EQ(envelopeText(e),
              R"({"code":201,"message":"好","data":[1,"x"],"error":{"type":"t"},"meta":{"p":1},)"
              R"("request_id":"r1","timestamp":1700000000,"http_status":200})");

    Envelope o;
    o.httpStatus = 200;
    ASSERT_TRUE(parseEnvelope(R"({"code":0,"http_status":418,"data":null,"error":null})", o));
    // The 418 from the body replaces the 200 set before. A null data member is kept, a null error
    // is left out, and a missing message is written as an empty text.
    EXPECT_EQ(envelopeText(o), R"({"code":0,"message":"","data":null,"http_status":418})");

    // A known member of the wrong type makes the whole envelope unreadable; nothing is converted,
    // so "200" as text and 200.5 both fail.
    for (const char* bad : {R"({"code":"200"})", R"({"code":200.5})", R"({"message":1})",
                            R"({"error":"x"})", R"({"timestamp":"1"})", "[1]", "<html>", ""}) {
        SCOPED_TRACE(bad);
        Envelope b;
        EXPECT_FALSE(parseEnvelope(bad, b));
    }
}

TEST(Envelope, InvalidUtf8IsRepairedNotRejected) {
    Envelope e;
    ASSERT_TRUE(parseEnvelope("{\"code\":200,\"message\":\"a\xff\"}", e));
    EXPECT_EQ(e.message, "a\xEF\xBF\xBD");
    Envelope raw;
    // 0xC3 opens a two-byte character that never ends. Writing repairs it as reading does, so the
    // output is valid UTF-8 even for texts set directly. With nothing else set, just code and
    // message are written.
    raw.message = "bad \xc3";
    EXPECT_EQ(envelopeText(raw), "{\"code\":0,\"message\":\"bad \xEF\xBF\xBD\"}");
}

TEST(Envelope, DeepNestingIsUnreadableNotACrash) {
    // Well-formed JSON with 100000 nested lists, so it is the depth that gets it refused.
    // Recursing that deep could exhaust the stack.
    std::string deep = "{\"data\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    Envelope e;
    EXPECT_FALSE(parseEnvelope(deep, e));
}

}  // namespace
}  // namespace qv::apiclient
