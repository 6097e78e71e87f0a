// Sections: rules | pieces | the tab
#include "native/windows/app/player/side/side_details.h"

#include <algorithm>

#include "native/windows/app/canvas/toolkit/painter.h"
#include "native/windows/app/player/player_objects.h"
#include "native/windows/app/player/side/side_paint.h"
#include "native/windows/app/shell/base/text_helpers.h"
#include "native/windows/app/shell/model/app_state.h"

namespace qv::player {

using canvas::PageBrush;
using canvas::Rect;

// ---- rules --------------------------------------------------------------------------------

std::vector<std::string> splitList(const JsonValue& value) {
    // An array is taken element by element and its strings are not cut further, so a "/" inside an
    // element stays.
    if (value.isArray()) return value.asStringList();
    const std::string text = trimCopy(value.asString());
    std::vector<std::string> out;
    // Trimming here rather than at the cuts lets "a, ,b" give "a" and "b", with the blank middle
    // piece dropped.
    auto keep = [&out](std::string_view piece) {
        std::string t = trimCopy(piece);
        if (!t.empty()) out.push_back(std::move(t));
    };
    static constexpr std::string_view kIdeographicComma = "\xE3\x80\x81";  // 、
    size_t start = 0;
    // The scan goes byte by byte and advances i in each branch. That is sound in UTF-8, where the
    // bytes of "," and "/" do not occur inside a longer character. "、" takes three bytes, so it is
    // compared as a whole and skipped as a whole. Near the end, compare sees a shorter piece and
    // reports a difference.
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ',' || text[i] == '/') {
            keep(std::string_view(text).substr(start, i - start));
            start = ++i;
        } else if (text.compare(i, kIdeographicComma.size(), kIdeographicComma) == 0) {
            keep(std::string_view(text).substr(start, i - start));
            i += kIdeographicComma.size();
            start = i;
        } else {
            ++i;
        }
    }
    // The last piece has no separator after it. For empty text, or text ending in a separator,
    // this piece is empty and keep drops it.
    keep(std::string_view(text).substr(start));
    return out;
}

// The separator goes in front of a text once something has been written, so {"a", "b"} gives "a /
// b" and an empty list gives an empty string.
std::string joinSlash(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) {
        if (!out.empty()) out += " / ";
        out += t;
    }
    return out;
}

std::vector<TitleFact> titleFacts(const JsonValue& vod) {
    std::vector<TitleFact> facts;
    // Blankness is judged on a trimmed copy, but the value is stored as it came. The order of the
    // calls below is the order of the rows on the card.
    auto addFact = [&facts](const char* label, const std::string& value) {
        if (!trimCopy(value).empty()) facts.push_back({label, value});
    };
    // A year that is not a positive number becomes empty, so it cannot stand in for the release
    // date below.
    const std::string year =
        vod.member("year").asInt() > 0 ? vod.member("year").asString() : std::string();
    std::string released = vod.member("pubdate").asString();
    if (trimCopy(released).empty()) released = year;
    std::string duration = vod.member("duration").asString();
    // A duration of "0" counts as unknown and loses its row; other texts are shown unchanged.
    if (trimCopy(duration) == "0") duration.clear();

    addFact("又名", vod.firstPresent("title_sub", "sub_title").asString());
    addFact("英文标题", vod.firstPresent("title_en", "en_title").asString());
    addFact("导演", vod.member("director").asString());
    addFact("编剧", vod.firstPresent("writer", "screenwriter").asString());
    addFact("主演", vod.member("actor").asString());
    // Splitting and joining again gives arrays and separated text the same look: "动作,喜剧" and an
    // array of the two both show as "动作 / 喜剧".
    addFact("类型", joinSlash(splitList(vod.member("types"))));
    addFact("地区", joinSlash(splitList(vod.member("areas"))));
    addFact("语言", joinSlash(splitList(vod.firstPresent("langs", "languages"))));
    addFact("上映", released);
    addFact("片长", duration);
    return facts;
}

namespace {

// The longest prefix of text of at most limit bytes that ends at a
// character's end.
std::string_view cutAtCharacter(std::string_view text, size_t limit) {
    if (text.size() <= limit) return text;
    // text[end] is the first byte left out, and it exists because the text is longer than limit.
    // With two three-byte characters and a limit of 4, byte 4 is a continuation byte, so end steps
    // back to 3 and one whole character remains.
    size_t end = limit;
    // Step back over continuation bytes (10xxxxxx) to the start of a character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace

// Both the source value and the finished text live in the player objects, so they outlast a paint.
// A new description is noticed by its node, not by comparing texts.
std::string synopsisText(const JsonValue& vod) {
    PlayerObjects& o = playerObjects();
    const JsonValue& description = vod.member("description");
    // The same node as last time: the text is made once per description,
    // however long it is, not once per paint.
    if (description.node() == nullptr || description.node() != o.synopsisSource.node()) {
        o.synopsisSource = description;
        std::string text = htmlToText(description.asString());
        // The limit counts bytes before the ellipsis is added: 6000 bytes pass uncut, and at three
        // bytes a character that is 2000 Chinese characters.
        if (text.size() > kSynopsisShownBytes) {
            text = std::string(cutAtCharacter(text, kSynopsisShownBytes)) + "…";
        }
        o.synopsisShown = text.empty() ? "暂无简介" : std::move(text);
    }
    return o.synopsisShown;
}

std::string raterName(const JsonValue& rating) {
    std::string name =
        firstNonBlank({rating.member("nickname").asString(), rating.member("username").asString()});
    return name.empty() ? "匿名用户" : name;
}

std::string ratingScoreText(const JsonValue& rating) {
    return oneDecimal(starScale(rating.firstPresent("rating", "score").asNumber()));
}

// ---- pieces -------------------------------------------------------------------------------

float paintSectionCard(canvas::PageCanvas& c, float x, float y, float width, float inner, float s) {
    // The 24 DIP are 12 above and 12 below the content, which is why the cards here start their
    // header at top + 12 * s.
    const float h = inner + 24 * s;
    c.fillRoundRect({x, y, width, h}, PageBrush::solid(side::kCard), 8 * s);
    return h;
}

namespace {

// True while a picture at address is on its way (not yet there, not failed).
bool pictureWaiting(canvas::PageCanvas& c, std::string_view address) {
    // A failed picture does not count as waiting; otherwise posterPending would be raised at each
    // paint for a picture that never comes.
    return !address.empty() && !c.image(address) && !c.imageFailed(address);
}

// The header ends 30 DIP below the card's top. The facts and synopsis cards start their body at
// 38, so they count 26 DIP (18 of header, 8 of gap) into the inner height.
void cardHeader(canvas::PageCanvas& c, float top, float w, char16_t glyph, const char* title,
                float s) {
    c.drawGlyph(glyph, {28 * s, top + 12 * s, 14 * s, 18 * s}, side::kWhite, 12 * s);
    c.drawText({46 * s, top + 12 * s, std::max(0.0f, w - 32 * s), 18 * s}, title,
               PageBrush::solid(side::kWhite), 13 * s, 0, true, false);
}

// A rating with its measured sizes. paintRatings fills these before drawing anything, because the
// card behind the rows needs the total height first; paintRatingRow then draws by the same
// numbers.
struct RatingRow {
    JsonValue rating;
    std::string comment;
    float commentHeight = 0;
    float height = 0;
};

// Back link, poster and the text column; returns the facts card's top.
float paintHead(canvas::PageCanvas& c, const JsonValue& vod, float w, float y0, float s) {
    PlayerState& ps = playerState();
    const Rect back{16 * s, y0, 60 * s, 24 * s};
    addSideHitRegion(back, SideGroup::BackToEpisodes, 0, true);
    const canvas::Color link = sideHovered(SideGroup::BackToEpisodes) ? side::kText : rgb(0xA7ADBD);
    c.drawGlyph(u'\uE76B', {16 * s, y0, 12 * s, 24 * s}, link, 11 * s);
    c.drawText({32 * s, y0, 44 * s, 24 * s}, "选集", PageBrush::solid(link), 13 * s, 0, false,
               false);

    const float posterTop = y0 + 38 * s;
    const Rect poster{16 * s, posterTop, 96 * s, 144 * s};
    const std::string address =
        firstNonBlank({vod.member("cover").asString(), vod.member("poster").asString()});
    if (address.empty()) {
        c.fillRoundRect(poster, PageBrush::solid(side::kPlaceholder), 8 * s);
    } else {
        canvas::Painter painter(c, s);
        painter.drawPoster(address, poster, 8 * s);
        // The tab raises this flag and does not lower it here, so a loaded poster leaves a flag
        // raised by another picture standing.
        if (pictureWaiting(c, address)) ps.posterPending = true;
    }

    // The text column starts 12 DIP right of the poster (16 + 96 + 12 = 124) and keeps 16 DIP free
    // at the panel's right edge, hence w - 140.
    const float x = 124 * s;
    const float cw = std::max(0.0f, w - 140 * s);
    float y = posterTop;
    std::string title = firstNonBlank({vod.member("title").asString()});
    if (title.empty()) title = "影片";
    // The height is capped so that a long title cannot push the column down without bound. The 2
    // extra pixels belong to the drawing box alone; y advances by th.
    const float th = std::min(46 * s, c.measureWrapped(title, 16 * s, cw));
    c.drawText({x, y, cw, th + 2}, title, PageBrush::solid(side::kText), 16 * s, 0, true, true);
    y += th + 6 * s;
    const std::string english = vod.firstPresent("title_en", "en_title").asString();
    if (!english.empty()) {
        const float eh = std::min(34 * s, c.measureWrapped(english, 12 * s, cw));
        c.drawText({x, y, cw, eh + 2}, english, PageBrush::solid(side::kMuted), 12 * s, 0, true,
                   true);
        y += eh + 6 * s;
    }

    // mx is the pen of the meta line. metaItem moves it past the text plus 8 DIP, and an icon
    // moves it by 14 (12 wide, 2 of gap), so a missing item leaves no hole.
    float mx = x;
    auto metaItem = [&](const std::string& text, canvas::Color color) {
        const float tw = c.measureText(text, 12 * s, false);
        c.drawText({mx, y, tw + 2, 16 * s}, text, PageBrush::solid(color), 12 * s, 0, false, false);
        mx += tw + 8 * s;
    };
    if (vod.member("year").asInt() > 0) metaItem(vod.member("year").asString(), side::kMuted);
    const std::vector<std::string> areas = splitList(vod.member("areas"));
    if (!areas.empty()) {
        c.drawGlyph(u'\uE707', {mx, y, 12 * s, 16 * s}, side::kMuted, 11 * s);
        mx += 14 * s;
        metaItem(joinSlash(areas), side::kMuted);
    }
    if (starScale(vod.firstPresent("rating", "vod_score").asNumber()) > 0) {
        c.drawGlyph(u'\uE735', {mx, y, 12 * s, 16 * s}, side::kAmber, 11 * s);
        mx += 14 * s;
        metaItem(formatScore(vod), side::kAmber);
    }
    // The line's height is added even when it had no items, so the episode count keeps its
    // distance from the titles.
    y += 22 * s;
    const int32_t total = vod.firstPresent("vod_total", "total").asInt();
    if (vod.member("classify_id").asInt() != 1 && total > 0) {
        c.drawText({x, y, cw, 16 * s}, "共" + std::to_string(total) + "集",
                   PageBrush::solid(side::kMuted), 12 * s, 0, false, false);
        y += 16 * s;
    }
    // The card goes below the taller of poster and text column. At scale 1 with a column 120 high,
    // the poster's 144 wins and the result is y0 + 38 + 144 + 12 = y0 + 194.
    return posterTop + std::max(y - posterTop, 144 * s) + 12 * s;
}

// Returns the card's bottom.
float paintFacts(canvas::PageCanvas& c, const JsonValue& vod, float w, float top, float s) {
    const std::vector<TitleFact> facts = titleFacts(vod);
    const float vw = std::max(0.0f, w - 120 * s);
    // The rows are measured before anything is drawn, since the card must lie beneath them.
    // Measuring and drawing have to use the same font size and width, or the text would not fit
    // its row.
    std::vector<float> heights;
    float inner = 26 * s;
    for (const TitleFact& f : facts) {
        heights.push_back(std::max(16 * s, c.measureWrapped(f.value, 12 * s, vw)));
        inner += heights.back() + 6 * s;
    }
    // The last row has no gap after it. Two one-line facts at scale 1 give 26 + 16 + 6 + 16 = 64,
    // and a card 88 high; without facts the header stands alone in a card of 50.
    if (!facts.empty()) inner -= 6 * s;
    const float h = paintSectionCard(c, 16 * s, top, w - 32 * s, inner, s);
    cardHeader(c, top, w, u'\uE946', "详细信息", s);
    float ry = top + 38 * s;
    for (size_t i = 0; i < facts.size(); ++i) {
        c.drawText({28 * s, ry, 56 * s, 16 * s}, facts[i].label, PageBrush::solid(side::kMuted),
                   12 * s, 0, false, false);
        c.drawText({92 * s, ry, vw, heights[i] + 2}, facts[i].value,
                   PageBrush::solid(side::kSecondary), 12 * s, 0, false, true);
        ry += heights[i] + 6 * s;
    }
    return top + h;
}

float paintSynopsis(canvas::PageCanvas& c, const JsonValue& vod, float w, float top, float s) {
    const std::string text = synopsisText(vod);
    const float tw = std::max(0.0f, w - 56 * s);
    // Measured at the size and width used for drawing below. tw leaves 28 DIP on both sides: 16
    // outside the card and 12 inside it.
    const float th = c.measureWrapped(text, 12 * s, tw);
    const float h = paintSectionCard(c, 16 * s, top, w - 32 * s, 26 * s + th, s);
    cardHeader(c, top, w, u'\uE8A5', "剧情简介", s);
    c.drawText({28 * s, top + 38 * s, tw, th + 2}, text, PageBrush::solid(side::kSecondary), 12 * s,
               0, false, true);
    return top + h;
}

float paintTiles(canvas::PageCanvas& c, const JsonValue& vod, float w, float top, float s) {
    struct Tile {
        std::string value;
        const char* label;
        canvas::Color color;
    };
    JsonValue plays = vod.firstPresent("play", "play_count");
    // "hits" is consulted when neither play field gave a value.
    if (plays.isNull()) plays = vod.member("hits");
    const Tile tiles[3] = {
        {formatScore(vod), "评分", side::kAccent},
        {formatCount(shownCount(vod.firstPresent("hot_score", "hot"))), "热度", rgb(0xF97316)},
        {formatCount(shownCount(plays)), "播放次数", rgb(0x22C55E)},
    };
    // The margins take 32 DIP and the two gaps 16. A panel 360 wide at scale 1 gets tiles of 104
    // at 16, 128 and 240, the last ending at 344.
    const float tw = (w - 32 * s - 16 * s) / 3;
    for (int i = 0; i < 3; ++i) {
        const float x = 16 * s + static_cast<float>(i) * (tw + 8 * s);
        c.fillRoundRect({x, top, tw, 68 * s}, PageBrush::solid(side::kCard), 8 * s);
        c.drawText({x, top + 12 * s, tw, 26 * s}, tiles[i].value, PageBrush::solid(tiles[i].color),
                   20 * s, 1, true, false);
        c.drawText({x, top + 42 * s, tw, 14 * s}, tiles[i].label, PageBrush::solid(side::kMuted),
                   11 * s, 1, false, false);
    }
    return top + 68 * s;
}

void paintRatingRow(canvas::PageCanvas& c, const RatingRow& row, float w, float y, float s) {
    PlayerState& ps = playerState();
    const JsonValue& r = row.rating;
    c.fillRoundRect({28 * s, y, w - 56 * s, row.height}, PageBrush::solid(rgb(0x12171B, 102)),
                    8 * s);
    const std::string name = raterName(r);
    const Rect avatar{36 * s, y + 8 * s, 32 * s, 32 * s};
    const std::string address = r.member("avatar").asString();
    // The initial stands in while the avatar is loading, and stays when there is no address or the
    // load failed. Just the loading case asks for posterPending.
    if (!address.empty() && c.image(address)) {
        canvas::Painter painter(c, s);
        painter.drawPoster(address, avatar, 16 * s);
    } else {
        c.fillRoundRect(avatar, PageBrush::solid(side::kPlaceholder), 16 * s);
        c.drawText(avatar, initialOf(name), PageBrush::solid(side::kText), 13 * s, 1, true, false);
        if (pictureWaiting(c, address)) ps.posterPending = true;
    }
    const std::string score = ratingScoreText(r);
    // The score is measured first because the line is laid out from the right: the score ends 36
    // DIP from the panel's edge, the star sits 14 left of it, and the name stops 8 before the
    // star.
    const float sw = c.measureText(score, 12 * s, true);
    c.drawText({78 * s, y + 8 * s, std::max(0.0f, w - 136 * s - sw), 16 * s}, name,
               PageBrush::solid(side::kSecondary), 12 * s, 0, true, false);
    c.drawGlyph(u'\uE735', {w - 50 * s - sw, y + 8 * s, 12 * s, 16 * s}, side::kAmber, 11 * s);
    c.drawText({w - 36 * s - sw, y + 8 * s, sw + 2, 16 * s}, score, PageBrush::solid(side::kAmber),
               12 * s, 0, true, false);
    // The date takes the comment's place when there is none, and otherwise moves down by the
    // comment's height plus 4, the same amount paintRatings adds to the row height.
    float dateY = y + 28 * s;
    if (!row.comment.empty()) {
        c.drawText({78 * s, y + 28 * s, std::max(0.0f, w - 114 * s), row.commentHeight + 2},
                   row.comment, PageBrush::solid(side::kMuted), 12 * s, 0, false, true);
        dateY += row.commentHeight + 4 * s;
    }
    c.drawText({78 * s, dateY, std::max(0.0f, w - 114 * s), 14 * s},
               r.firstPresent("created_at", "create_time").asString(),
               PageBrush::solid(rgb(0x6B7280)), 10 * s, 0, false, false);
}

float paintRatings(canvas::PageCanvas& c, float w, float top, float s) {
    const PlayerState& ps = playerState();
    std::vector<RatingRow> rows;
    if (!ps.ratingsLoading) {
        for (const JsonValue& r : ps.ratings) {
            // Entries that are not objects get no row, so rows can be shorter than ps.ratings.
            if (!r.isObject()) continue;
            RatingRow row;
            row.rating = r;
            row.comment = r.member("comment").asString();
            if (!row.comment.empty()) {
                row.commentHeight =
                    c.measureWrapped(row.comment, 12 * s, std::max(0.0f, w - 114 * s));
            }
            const float body = 38 * s + (row.comment.empty() ? 0 : row.commentHeight + 4 * s);
            // Without a comment the row is 8 + 38 + 8 = 54 DIP high; a comment 20 high makes it
            // 78.
            row.height = 8 * s + std::max(body, 32 * s) + 8 * s;
            rows.push_back(std::move(row));
        }
    }
    // The total is compared with the entries received, not the rows drawn. Counting rows would
    // keep offering another page after a skipped entry, even with everything loaded.
    const bool more = !ps.ratingsLoading && !rows.empty() &&
                      ps.ratingsTotal > static_cast<int64_t>(ps.ratings.size());
    float list = 48 * s;
    if (!rows.empty()) {
        list = 0;
        for (const RatingRow& row : rows) list += row.height + 8 * s;
        // Each row brought a gap of 8. The paging row goes below the last gap; without it that gap
        // is taken back. Two rows of 54 give 148 with paging and 116 without.
        list += more ? 24 * s : -8 * s;
    }
    const float h = paintSectionCard(c, 16 * s, top, w - 32 * s, 28 * s + list, s);
    c.drawGlyph(u'\uE735', {28 * s, top + 12 * s, 14 * s, 18 * s}, side::kAmber, 12 * s);
    c.drawText({46 * s, top + 12 * s, 120 * s, 18 * s}, "用户评分", PageBrush::solid(side::kWhite),
               13 * s, 0, true, false);
    if (ps.ratingsTotal > 0) {
        c.drawText({16 * s, top + 12 * s, std::max(0.0f, w - 44 * s), 18 * s},
                   std::to_string(ps.ratingsTotal) + " 人评分", PageBrush::solid(side::kMuted),
                   11 * s, 2, false, false);
    }
    float y = top + 40 * s;
    const Rect note{16 * s, y, w - 32 * s, 48 * s};
    if (ps.ratingsLoading) {
        c.drawText(note, "加载中…", PageBrush::solid(side::kMuted), 12 * s, 1, false, false);
    } else if (rows.empty()) {
        c.drawText(note, ps.ratingsFailed ? "暂时无法加载评分" : "暂无用户评分，快来抢沙发~",
                   PageBrush::solid(side::kMuted), 12 * s, 1, false, false);
    } else {
        for (const RatingRow& row : rows) {
            paintRatingRow(c, row, w, y, s);
            y += row.height + 8 * s;
        }
        if (more) {
            const Rect r{16 * s, y, w - 32 * s, 24 * s};
            const canvas::Color color =
                sideHovered(SideGroup::LoadMore) ? side::kText : side::kMuted;
            c.drawText(r, ps.ratingsLoadingMore ? "加载中..." : "加载更多", PageBrush::solid(color),
                       12 * s, 1, false, false);
            addSideHitRegion(r, SideGroup::LoadMore, 0, true);
        }
    }
    return top + h;
}

}  // namespace

// ---- the tab ------------------------------------------------------------------------------

float paintDetailsTab(canvas::PageCanvas& c, float w, float y0, float s) {
    const JsonValue& vod = AppState::instance().playingVod;
    // The parts are chained: each returns where it ended, and the next starts there. paintHead has
    // its 12 DIP gap included, the three cards after it do not, and the last bottom less y0 is the
    // height used.
    float top = paintHead(c, vod, w, y0, s);
    top = paintFacts(c, vod, w, top, s) + 12 * s;
    top = paintSynopsis(c, vod, w, top, s) + 12 * s;
    top = paintTiles(c, vod, w, top, s) + 12 * s;
    return paintRatings(c, w, top, s) - y0;
}

}  // namespace qv::player
