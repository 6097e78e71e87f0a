// The response cache's keys and its 120-entry bound.
#include "native/windows/app/shell/model/response_cache.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

TEST(CacheKey, PathThenNonEmptyParametersInKeyOrderThenTheUser) {
    struct Case {
        const char* name;
        const char* path;
        std::map<std::string, std::string> params;
        bool perUser;
        int64_t userId;
        const char* key;
    };
    const Case cases[] = {
        {"filter page",
         "/filter",
         {{"offset", "0"}, {"limit", "24"}},
         false,
         0,
         "/filter?limit=24&offset=0"},
        {"empty values left out", "/home", {{"x", ""}}, false, 0, "/home"},
        {"per user",
         "/orders/my",
         {{"page", "1"}, {"per_page", "10"}},
         true,
         42,
         "/orders/my?page=1&per_page=10#42"},
        {"per user without login",
         "/watch-time/recent",
         {{"limit", "12"}},
         true,
         0,
         "/watch-time/recent?limit=12#0"},
        {"64-bit user id",
         "/users/me/profile-stats",
         {},
         true,
         4294967297LL,
         "/users/me/profile-stats#4294967297"},
        {"other bytes unchanged",
         "/search/%E4%BD%A0",
         {{"q", "你 好/+"}},
         false,
         0,
         "/search/%25E4%25BD%25A0?q=你 好/+"},
        {"separators in values escaped",
         "/search",
         {{"q", "a&b=c#d?e%f"}},
         false,
         0,
         "/search?q=a%26b%3Dc%23d%3Fe%25f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cacheKey(c.path, c.params, c.perUser, c.userId), c.key);
    }
}

TEST(CacheKey, DifferentRequestsNeverShareAKey) {
    struct Case {
        const char* name;
        std::string a;
        std::string b;
    };
    const Case cases[] = {
        {"a value holding a separator", cacheKey("/s", {{"q", "a&b=c"}}, false, 0),
         cacheKey("/s", {{"q", "a"}, {"b", "c"}}, false, 0)},
        {"a value holding the user mark", cacheKey("/s", {{"q", "x#5"}}, false, 0),
         cacheKey("/s", {{"q", "x"}}, true, 5)},
        {"a path holding a query", cacheKey("/s?q=1", {}, false, 0),
         cacheKey("/s", {{"q", "1"}}, false, 0)},
        {"an escape in the value", cacheKey("/s", {{"q", "%26"}}, false, 0),
         cacheKey("/s", {{"q", "&"}}, false, 0)},
        {"a name holding =", cacheKey("/s", {{"a=b", "c"}}, false, 0),
         cacheKey("/s", {{"a", "b=c"}}, false, 0)},
        {"two users", cacheKey("/orders/my", {}, true, 4294967297LL),
         cacheKey("/orders/my", {}, true, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(c.a, c.b);
    }
}

TEST(ResponseCacheBound, HoldsAtMost120AndDropsTheKeyThatSortsFirst) {
    ResponseCache cache;
    for (int i = 0; i < 120; ++i) cache.store("/k" + std::to_string(100 + i), makeJsonNumber(i), 1);
    ASSERT_EQ(cache.size(), 120u);

    cache.store("/a", makeJsonNumber(-1), 2);  // sorts before all others
    EXPECT_EQ(cache.size(), 120u);
    EXPECT_FALSE(cache.contains("/a")) << "the entry just stored may be the one that goes";

    cache.store("/z", makeJsonNumber(-2), 3);
    EXPECT_EQ(cache.size(), 120u);
    EXPECT_TRUE(cache.contains("/z"));
    EXPECT_FALSE(cache.contains("/k100"));

    cache.store("/k150", makeJsonString("new"), 4);  // an overwrite adds nothing
    EXPECT_EQ(cache.size(), 120u);
    EXPECT_TRUE(cache.contains("/k101"));
    EXPECT_EQ(cache.find("/k150")->data.asString(), "new");
    EXPECT_EQ(cache.find("/k150")->storedAt, 4);
}

TEST(ResponseCacheBound, StoredDataIsSharedNotCopied) {
    ResponseCache cache;
    JsonValue data = parseJson(R"({"list":[1,2,3]})");
    cache.store("/home", data, 1);
    EXPECT_EQ(cache.find("/home")->data.node(), data.node());
}

}  // namespace
}  // namespace qv
