// Catalogue records built from the service's JSON, whose key names differ
// from reply to reply: the poster-card summary of a title and the playback
// lines of a title's detail. The readers never fail (missing members read as
// empty text, 0 or false).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "native/windows/app/shell/base/json_value.h"

namespace qv {

struct MovieCard {
    int32_t id = 0;
    std::string title;
    std::string picture;
    std::string rating;
    int32_t year = 0;
    bool is_vip = false;
    bool limit_free = false;
    std::vector<std::string> tags;
    int32_t vod_total = 0;         // total number of episodes
    int32_t updated_episodes = 0;  // episodes released so far
    int32_t classify_id = 0;
    int32_t parent_id = 0;
};

struct Episode {
    int32_t pid = 0;
    std::string name;
    int32_t num = 0;
};

struct PlayLine {
    int32_t line = 0;
    std::string name;
    std::vector<Episode> episodes;
};

MovieCard parseMovieCard(const JsonValue& value);
// The cards of a list reply with an id above 0, in order.
std::vector<MovieCard> parseMovieCards(const JsonValue& value);
// The playback lines of a title's detail object ("play_urls").
std::vector<PlayLine> parsePlayLines(const JsonValue& vod);

}  // namespace qv
