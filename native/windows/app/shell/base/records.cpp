// Catalogue records: the spellings of each fact, tried in order.
#include "native/windows/app/shell/base/records.h"

#include <initializer_list>

namespace qv {

namespace {

// The first member that is not null and, for a string, not empty.
JsonValue firstOf(const JsonValue& v, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const JsonValue& m = v.member(key);
        if (m.isNull()) continue;
        if (m.isString() && m.node()->text.empty()) continue;
        return m;
    }
    return {};
}

}  // namespace

MovieCard parseMovieCard(const JsonValue& value) {
    // Some records wrap the title in a member; a wrapper may still carry the id.
    const JsonValue* title = &value;
    if (value.member("vod").isObject()) {
        title = &value.member("vod");
    } else if (value.member("movie").isObject()) {
        title = &value.member("movie");
    }
    const JsonValue& t = *title;

    MovieCard card;
    const JsonValue& outerId = value.member("vod_id");
    card.id = outerId.isNull() ? t.firstPresent("id", "vod_id").asInt() : outerId.asInt();
    card.title = t.firstPresent("title", "vod_name", "name").asString();
    card.picture = firstOf(t, {"cover", "vod_pic", "poster", "pic"}).asString();
    card.rating = t.firstPresent("rating", "vod_score", "score").asString();
    card.year = t.firstPresent("year", "vod_year").asInt();
    card.is_vip = t.firstPresent("isvip", "is_vip").asBool();
    card.limit_free = t.firstPresent("limitfree", "limit_free").asBool();
    card.tags = t.member("tags").asStringList();
    card.vod_total = t.member("vod_total").asInt();
    card.updated_episodes = t.member("updated_episodes").asInt();
    card.classify_id = t.firstPresent("classifyid", "classify_id", "classifyId").asInt();
    card.parent_id = t.firstPresent("parentid", "parent_id", "parentId").asInt();
    return card;
}

std::vector<MovieCard> parseMovieCards(const JsonValue& value) {
    std::vector<MovieCard> cards;
    for (const JsonValue& item : value.items()) {
        MovieCard card = parseMovieCard(item);
        if (card.id > 0) cards.push_back(std::move(card));
    }
    return cards;
}

std::vector<PlayLine> parsePlayLines(const JsonValue& vod) {
    std::vector<PlayLine> lines;
    for (const JsonValue& l : vod.member("play_urls").asArray()) {
        PlayLine line;
        line.line = l.member("line").asInt();
        line.name = l.member("line_name").asString();
        if (line.name.empty()) line.name = "线路" + std::to_string(line.line);
        for (const JsonValue& e : l.member("episodes").asArray()) {
            Episode episode;
            episode.pid = e.member("pid").asInt();
            episode.name = e.member("name").asString();
            episode.num = e.member("num").asInt();
            line.episodes.push_back(std::move(episode));
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

VipLock vipLockOf(const JsonValue& vod) {
    VipLock lock;
    lock.vipOnly = vod.firstPresent("is_vip", "isvip").asBool() &&
                   !vod.firstPresent("limit_free", "limitfree").asBool();
    lock.freeEpisodes = vod.member("play_rule").member("free_episodes").asInt();
    return lock;
}

}  // namespace qv
