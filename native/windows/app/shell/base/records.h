// Catalogue records built from the service's JSON, whose key names differ
// from reply to reply: the poster-card summary of a title, the playback
// lines of a title's detail and which of its episodes need VIP. The readers never fail (missing
// members read as empty text, 0 or false).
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

// Which episodes of a title need VIP: those of a VIP title ("is_vip") that
// is not limited-free ("limit_free"), except its first "free_episodes" (of
// "play_rule"). The detail page's locks, the playback gate and the side
// panel all read this one rule.
struct VipLock {
    bool vipOnly = false;      // a VIP title that is not limited-free
    int32_t freeEpisodes = 0;  // episodes numbered 1 to this play for everybody

    // Whether the episode with this number (1 up) needs VIP.
    bool locks(int32_t episodeNumber) const {
        return vipOnly && !(freeEpisodes >= 1 && episodeNumber <= freeEpisodes);
    }
};
VipLock vipLockOf(const JsonValue& vod);

}  // namespace qv
