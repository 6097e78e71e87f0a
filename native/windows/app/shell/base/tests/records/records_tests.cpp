// Catalogue records built from reply fixtures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "native/windows/app/shell/base/records.h"

namespace qv {
namespace {

JsonValue fixture(const char* name) {
    const char* root = std::getenv("QV_SOURCE_DIR");
    EXPECT_NE(root, nullptr) << "QV_SOURCE_DIR is set by CTest";
    std::string path = std::string(root ? root : ".") +
                       "/native/windows/app/shell/base/tests/records/fixtures/" + name;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    std::ostringstream text;
    text << in.rdbuf();
    return parseJson(text.str());
}

TEST(MovieCards, FromAListReply) {
    std::vector<MovieCard> cards = parseMovieCards(fixture("cards.json"));
    ASSERT_EQ(cards.size(), 3u);  // the element without any id is dropped

    const MovieCard& wrapped = cards[0];
    EXPECT_EQ(wrapped.id, 7);  // the wrapper's id wins over the embedded one
    EXPECT_EQ(wrapped.title, "Wrapped");
    EXPECT_EQ(wrapped.picture, "https://img.example/w.jpg");
    EXPECT_EQ(wrapped.rating, "8.5");
    EXPECT_EQ(wrapped.year, 2021);
    EXPECT_TRUE(wrapped.is_vip);
    EXPECT_FALSE(wrapped.limit_free);
    EXPECT_EQ(wrapped.tags, (std::vector<std::string>{"Drama", "2021"}));

    const MovieCard& movie = cards[1];
    EXPECT_EQ(movie.id, 12);
    EXPECT_EQ(movie.title, "In movie");
    EXPECT_EQ(movie.picture, "//img.example/m.jpg");  // empty cover skipped
    EXPECT_EQ(movie.rating, "7.9");
    EXPECT_FALSE(movie.is_vip);
    EXPECT_TRUE(movie.limit_free);
    EXPECT_EQ(movie.vod_total, 24);
    EXPECT_EQ(movie.updated_episodes, 12);
    EXPECT_EQ(movie.classify_id, 3);
    EXPECT_EQ(movie.parent_id, 1);
    EXPECT_EQ(movie.year, 0);

    const MovieCard& plain = cards[2];
    EXPECT_EQ(plain.id, 15);
    EXPECT_EQ(plain.title, "Plain");
    EXPECT_EQ(plain.picture, "p.jpg");
    EXPECT_EQ(plain.rating, "6");
    EXPECT_EQ(plain.year, 1999);
    EXPECT_EQ(plain.classify_id, 4);
    EXPECT_EQ(plain.parent_id, 2);
    EXPECT_TRUE(plain.limit_free);
    EXPECT_TRUE(plain.tags.empty());
}

TEST(MovieCards, OnlyOneLevelIsSearched) {
    EXPECT_TRUE(parseMovieCards(fixture("nested_data.json")).empty());
    EXPECT_TRUE(parseMovieCards(JsonValue()).empty());
}

TEST(MovieCards, KeySpellings) {
    struct Case {
        const char* name;
        const char* json;
        int32_t id;
        const char* title;
        const char* picture;
        const char* rating;
    };
    const Case cases[] = {
        {"vod wraps name and picture", R"({"vod":{"name":"X","vod_pic":"Y"}})", 0, "X", "Y", ""},
        {"outer id beside vod", R"({"vod_id":7,"vod":{"name":"X"}})", 7, "X", "", ""},
        {"id before vod_id", R"({"id":3,"vod_name":"T"})", 3, "T", "", ""},
        {"title before vod_name", R"({"title":"A","vod_name":"B","name":"C"})", 0, "A", "", ""},
        {"empty title skipped", R"({"title":"","vod_name":"B"})", 0, "B", "", ""},
        {"cover before vod_pic", R"({"cover":"c","vod_pic":"v"})", 0, "", "c", ""},
        {"poster when cover and vod_pic are empty", R"({"cover":"","vod_pic":"","poster":"p"})", 0,
         "", "p", ""},
        {"numeric rating", R"({"score":9})", 0, "", "", "9"},
        {"vod that is not an object is ignored", R"({"vod":"x","id":4,"name":"N"})", 4, "N", "",
         ""},
        {"movie used when vod is missing", R"({"movie":{"id":8,"title":"M"}})", 8, "M", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MovieCard card = parseMovieCard(parseJson(c.json));
        EXPECT_EQ(card.id, c.id);
        EXPECT_EQ(card.title, c.title);
        EXPECT_EQ(card.picture, c.picture);
        EXPECT_EQ(card.rating, c.rating);
    }
}

TEST(PlayLines, FromADetailObject) {
    std::vector<PlayLine> lines = parsePlayLines(fixture("detail.json"));
    ASSERT_EQ(lines.size(), 4u);

    EXPECT_EQ(lines[0].line, 2);
    EXPECT_EQ(lines[0].name, "线路2");
    ASSERT_EQ(lines[0].episodes.size(), 2u);
    EXPECT_EQ(lines[0].episodes[0].pid, 501);
    EXPECT_EQ(lines[0].episodes[0].name, "第1集");
    EXPECT_EQ(lines[0].episodes[0].num, 1);
    EXPECT_EQ(lines[0].episodes[1].pid, 502);
    EXPECT_EQ(lines[0].episodes[1].num, 2);

    EXPECT_EQ(lines[1].name, "高清线路");
    ASSERT_EQ(lines[1].episodes.size(), 1u);  // kept without a pid
    EXPECT_EQ(lines[1].episodes[0].pid, 0);
    EXPECT_EQ(lines[1].episodes[0].name, "预告");

    EXPECT_EQ(lines[2].name, "线路0");
    EXPECT_TRUE(lines[2].episodes.empty());
    EXPECT_EQ(lines[3].name, "Empty");
    EXPECT_TRUE(lines[3].episodes.empty());
}

TEST(PlayLines, MissingOrWrongPlayUrls) {
    EXPECT_TRUE(parsePlayLines(parseJson(R"({"vod_id":1})")).empty());
    EXPECT_TRUE(parsePlayLines(parseJson(R"({"play_urls":{"line":1}})")).empty());
    EXPECT_TRUE(parsePlayLines(JsonValue()).empty());
}

TEST(VipLock, WhichEpisodesNeedVip) {
    struct Case {
        const char* name;
        const char* vod;
        int32_t episode;
        bool locked;
    };
    const Case cases[] = {
        {"a free title", R"({"is_vip":false})", 1, false},
        {"a VIP title", R"({"is_vip":true})", 1, true},
        {"the other spelling", R"({"isvip":1})", 3, true},
        {"limited-free plays for everybody", R"({"is_vip":true,"limit_free":true})", 9, false},
        {"limited-free, the other spelling", R"({"is_vip":true,"limitfree":1})", 9, false},
        {"within the free episodes", R"({"is_vip":true,"play_rule":{"free_episodes":2}})", 2,
         false},
        {"after the free episodes", R"({"is_vip":true,"play_rule":{"free_episodes":2}})", 3, true},
        {"no free episodes", R"({"is_vip":true,"play_rule":{"free_episodes":0}})", 1, true},
        {"a negative count frees nothing", R"({"is_vip":true,"play_rule":{"free_episodes":-4}})",
         -5, true},
        {"free episodes of a free title change nothing",
         R"({"is_vip":false,"play_rule":{"free_episodes":1}})", 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vipLockOf(parseJson(c.vod)).locks(c.episode), c.locked);
    }
}

}  // namespace
}  // namespace qv
