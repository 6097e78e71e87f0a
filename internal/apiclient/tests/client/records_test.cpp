// Address validation and the JSON of the configuration and version records.
#include <gtest/gtest.h>

#include "internal/apiclient/client.h"

namespace qv::apiclient {
namespace {

// Address checks and the JSON readers and writers are run here on literal inputs, with no client,
// service or clock involved. The address tests walk through tables of candidate and entry and
// expect either the cleaned address or an empty text, which means refused. The JSON tests compare
// dumped text, so the order of members and the difference between null, empty and left out are all
// fixed. The readers return a value that tests true on failure, so ASSERT_FALSE and EXPECT_FALSE
// mark a successful read.
TEST(ApiDomain, ValidBaseAddressesOnly) {
    struct Case {
        const char* name;
        const char* candidate;
        const char* entry;
        const char* want;
    } cases[] = {
        {"trimmed", " https://a.b/// ", "https://e.test", "https://a.b"},
        {"scheme in any case", "HTTPS://a.b", "https://e.test", "HTTPS://a.b"},
        {"with port and path", "https://a.b:8443/api", "https://e.test", "https://a.b:8443/api"},
        {"http with https entry", "http://a.b", "https://e.test", ""},
        {"http with http entry", "http://127.0.0.1:9", "http://127.0.0.1:8", "http://127.0.0.1:9"},
        {"user information", "https://u@a.b", "https://e.test", ""},
        {"user and password", "https://u:p@a.b", "https://e.test", ""},
        {"query", "https://a.b?x", "https://e.test", ""},
        {"fragment", "https://a.b#f", "https://e.test", ""},
        {"no host", "https://", "https://e.test", ""},
        {"port only", "https://:443", "https://e.test", ""},
        {"other scheme", "ftp://a.b", "https://e.test", ""},
        {"no scheme", "a.b", "https://e.test", ""},
        {"blank inside", "https://a .b", "https://e.test", ""},
        {"line break", "https://a.b\r\nX: y", "https://e.test", ""},
        {"empty", "", "https://e.test", ""},
        {"ipv6", "https://[::1]:8443", "https://e.test", "https://[::1]:8443"},
        {"http behind an entry in capitals", "http://a.b", "HTTPS://E.TEST", ""},
        {"https behind an entry in capitals", "https://a.b", "HTTPS://E.TEST", "https://a.b"},
        {"http behind a blank-led https entry", "http://a.b", " https://e.test", ""},
        {"port not a number", "https://a.b:44x", "https://e.test", ""},
        {"port empty", "https://a.b:", "https://e.test", ""},
        {"port too large", "https://a.b:65536", "https://e.test", ""},
        {"ipv6 with a bad port", "https://[::1]:x", "https://e.test", ""},
        {"text after the ipv6 host", "https://[::1]x", "https://e.test", ""},
        {"escape valid", "https://a.b/%E4%B8%AD", "https://e.test", "https://a.b/%E4%B8%AD"},
        {"escape not hex", "https://a.b/%zz", "https://e.test", ""},
        {"escape cut short", "https://a.b/x%4", "https://e.test", ""},
        {"escape in the host", "https://a%2.b", "https://e.test", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(apiDomain(c.candidate, c.entry), c.want);
    }
}

TEST(AcceptedDomain, TheEntryItselfOrAValidDomain) {
    struct Case {
        const char* name;
        const char* candidate;
        const char* entry;
        const char* want;
    } cases[] = {
        {"the entry, trimmed", " http://127.0.0.1:8/ ", "http://127.0.0.1:8", "http://127.0.0.1:8"},
        {"the https entry in capitals", "HTTPS://E.TEST", "HTTPS://E.TEST", "HTTPS://E.TEST"},
        {"an http domain behind that entry", "http://d.test", "HTTPS://E.TEST", ""},
        {"an https domain", "https://d.test/", "https://e.test", "https://d.test"},
        {"empty", "", "https://e.test", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The entry in capitals comes back unchanged, yet it still counts as https, so the http
        // domain behind it is refused.
        EXPECT_EQ(acceptedDomain(c.candidate, c.entry), c.want);
    }
}

TEST(AppConfigJson, MembersInFieldOrderListsNullWhenAbsent) {
    AppConfig c;
    c.domain = "https://api.test";
    c.danmaku = {"https://dm.test/get", "https://dm.test/add"};
    // Lists that were never set are written as null, not left out, so a reader finds the same
    // members each time.
    EXPECT_EQ(configJson(c).dump(),
              R"({"categories":null,"tv_categories":null,"domain":"https://api.test",)"
              R"("danmaku":{"get":"https://dm.test/get","add":"https://dm.test/add"}})");
    c.categories = std::vector<Category>{{"1", "电影"}};
    // Set but empty, which must print as [] and stay distinct from the null above.
    c.tvCategories = std::vector<Category>{};
    EXPECT_EQ(configJson(c).dump(),
              R"({"categories":[{"id":"1","name":"电影"}],"tv_categories":[],)"
              R"("domain":"https://api.test",)"
              R"("danmaku":{"get":"https://dm.test/get","add":"https://dm.test/add"}})");
}

TEST(AppConfigJson, ReadsStrictly) {
    AppConfig c;
    // Null for domain or danmaku is accepted like an absent member, and an unknown member is
    // ignored rather than refused.
    ASSERT_FALSE(readConfig(Json::parse(R"({"categories":[{"id":"1","name":"a"}],"domain":null,)"
                                        R"("danmaku":null,"unknown":5})"),
                            c));
    ASSERT_TRUE(c.categories);
    EXPECT_EQ(c.categories->at(0).name, "a");
    // A list missing from the JSON stays unset; it does not turn into an empty one.
    EXPECT_FALSE(c.tvCategories);
    // A wrong type is refused and never converted: the id 1 does not become "1".
    struct Case {
        const char* name;
        const char* json;
    } bad[] = {
        {"numeric id", R"({"categories":[{"id":1,"name":"a"}]})"},
        {"list not a list", R"({"tv_categories":{}})"},
        {"domain a number", R"({"domain":5})"},
        {"danmaku a text", R"({"danmaku":"x"})"},
        {"data a list", R"([])"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.name);
        // Only the result is checked, so nothing here fixes what a failed read leaves in c.
        EXPECT_TRUE(readConfig(Json::parse(b.json), c));
    }
}

TEST(AppVersionJson, OptionalMembersLeftOutWhenEmpty) {
    AppVersion v;
    v.version = "1.0.7";
    v.title = "t";
    v.must = 1;
    // The empty content and downlink are still written; only the four members set next vanish when
    // empty.
    EXPECT_EQ(versionJson(v).dump(),
              R"({"version":"1.0.7","title":"t","content":"","downlink":"","must":1})");
    v.domain = "https://d.test";
    v.updateUrl = "https://d.test/p.zip";
    v.sha256 = "ab";
    v.signature = "cd";
    EXPECT_EQ(versionJson(v).dump(),
              R"({"version":"1.0.7","title":"t","content":"","downlink":"","must":1,)"
              R"("domain":"https://d.test","update_url":"https://d.test/p.zip","sha256":"ab",)"
              R"("signature":"cd"})");
    AppVersion r;
    // The number must be whole: neither the text "1" nor 1.5 is rounded or converted, while null
    // passes as absent.
    EXPECT_TRUE(readVersion(Json::parse(R"({"must":"1"})"), r));
    EXPECT_TRUE(readVersion(Json::parse(R"({"must":1.5})"), r));
    EXPECT_FALSE(readVersion(Json::parse(R"({"must":null,"version":" 2 "})"), r));
    EXPECT_EQ(r.version, " 2 ");  // trimming belongs to fetchVersion
}

}  // namespace
}  // namespace qv::apiclient
