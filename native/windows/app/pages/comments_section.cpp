// The comments section that closes the detail page: a header with the count,
// the composer (avatar, the "comment" field, the post button), the comment
// cards with their replies nested below them, and the pager.
//
//   sourceTag, commentVoteRegionId    small lookups
//   paintCommentAvatar                the round avatar
//   paintCommentCard                  one card: name row, body, vote pills
//   paintComment                      a card and its reply tree, walked iteratively
//   paintComposer, paintComments      the section
#include "native/windows/app/pages/comments_section.h"

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "native/windows/app/canvas/framework/text_fields.h"
#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/blocks.h"
#include "native/windows/app/pages/detail_page.h"
#include "native/windows/app/shell/base/text_helpers.h"
#include "native/windows/app/shell/model/field_names.h"
#include "native/windows/app/shell/model/field_texts.h"

namespace qv::pages {

using namespace canvas;
using namespace canvas::colors;

namespace {

// 0xAABBGGRR; gradient ends are 0x00BBGGRR (drawn opaque).
constexpr Color kSunken = 0xff231a16;  // #161A23
// Holds the same blue, green and red bytes as kSunken with a zero top byte. The composer fills the
// input box with kSunken and hands this value to the text field laid inside it, so the two must
// change together or the field stands out as a patch.
constexpr uint32_t kSunkenColorref = 0x00231A16;
constexpr Color kCountPill = 0x208140ff;         // #FF4081 at alpha 32
constexpr Color kComposerFrom = 0x0048272f;      // #2F2748
constexpr Color kComposerTo = 0x0030211c;        // #1C2130
constexpr Color kComposerBorder = 0x18ffffff;    // white at alpha 24
constexpr Color kPostHover = 0x00ab80ff;         // #FF80AB
constexpr Color kPostFrom = 0x009159ff;          // #FF5991
constexpr Color kPostTo = 0x00762dde;            // #DE2D76
constexpr Color kPostDisabled = 0x3e8140ff;      // #FF4081 at alpha 62
constexpr Color kPostDisabledText = 0xffc6ace8;  // #E8ACC6
constexpr Color kVipName = 0xff89d8ff;           // #FFD889
constexpr Color kVipBadgeFrom = 0x009fe7ff;      // #FFE79F
constexpr Color kVipBadgeTo = 0x0044b2fc;        // #FCB244
constexpr Color kVipBadgeText = 0xff053157;      // #573105
constexpr Color kMeta = 0xffbea79d;              // #9DA7BE
constexpr Color kTagFill = 0x19ffb7c1;           // #C1B7FF at alpha 25
constexpr Color kTagText = 0xffffb6c1;           // #C1B6FF
constexpr Color kVoted = 0x248140ff;             // #FF4081 at alpha 36
constexpr Color kUnvoted = 0x0effffff;           // white at alpha 14
constexpr Color kAvatarFrom = 0x00e86f8e;        // #8E6FE8
constexpr Color kAvatarTo = 0x00a94959;          // #5949A9

// Goes to drawPager together with the total. The list itself is not cut to this number: whatever
// the reply holds is painted.
constexpr int32_t kPerPage = 20;

struct SourceTag {
    const char* text;
    char16_t glyph;
};

// The client a comment was written with, by its trimmed, lower-cased source.
const SourceTag* sourceTag(const JsonValue& comment) {
    // Several sources share one label. The keys have to be lower case, because the source is
    // lowered before it is compared, and the table is static so that the returned pointer stays
    // valid after the call.
    static const struct {
        const char* source;
        SourceTag tag;
    } kTags[] = {
        {"web", {"网页", u'\uE774'}},
        {"1", {"网页", u'\uE774'}},
        {"win", {"Windows 客户端", u'\uE7F8'}},
        {"windows", {"Windows 客户端", u'\uE7F8'}},
        {"mac", {"Mac 客户端", u'\uE7F8'}},
        {"macos", {"Mac 客户端", u'\uE7F8'}},
        {"pc", {"电脑客户端", u'\uE7F8'}},
        {"desktop", {"电脑客户端", u'\uE7F8'}},
        {"android", {"安卓 App", u'\uE8EA'}},
        {"ios", {"iOS App", u'\uE8EA'}},
        {"iphone", {"iOS App", u'\uE8EA'}},
        {"ipad", {"iPad App", u'\uE8EA'}},
        {"app", {"App", u'\uE8EA'}},
        {"tv", {"电视端", u'\uE7F4'}},
        {"androidtv", {"电视端", u'\uE7F4'}},
        {"appletv", {"电视端", u'\uE7F4'}},
    };
    std::string source = trimCopy(comment.member("source").asString());
    // Lowers ASCII letters alone, so the bytes of any other UTF-8 text pass through unchanged. "
    // iPhone " is trimmed, becomes "iphone" and finds the iOS label.
    for (char& ch : source) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    for (const auto& t : kTags) {
        if (source == t.source) return &t.tag;
    }
    // An unknown source gives null; paintNameRow then reserves no width and draws no tag.
    return nullptr;
}

// Both values are in window coordinates, and merely touching an edge does not count. With originY
// 100 and viewHeight 600, a block starting at 700 is out and one at 699 is in; a block from 60 to
// 100 is out.
bool intersectsView(const PagePainter& p, float windowTop, float height) {
    return windowTop < p.originY + p.viewHeight && windowTop + height > p.originY;
}

// A like or dislike pill at content (x, y); returns its width.
float paintVotePill(PagePainter& p, float x, float y, int32_t commentId, bool like, int64_t count) {
    const UiState& page = p.app->page;
    // The count arrives as 64 bits because a delta was added to it. Clamping before the cast keeps
    // 2147483648 at 2147483647 instead of letting it turn negative.
    auto clamped = static_cast<int32_t>(std::clamp<int64_t>(
        count, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    std::string text = formatCount(clamped);
    // The 42 dip around the number are 10 before the glyph, 16 for it, 4 between and 12 after. A
    // number 20 dip wide gives a 62 dip pill, whose text box runs from 30 to 58.
    Rect pill = p.contentRect(x, y, p.dip(42) + p.measureText(text, p.dip(12)), p.dip(28));
    auto vote = page.commentVotes.find(commentId);
    bool mine = vote != page.commentVotes.end() && vote->second == (like ? "like" : "dislike");
    // The viewer's own vote and the pointer over the pill give the same highlight.
    bool on = mine || p.hovered(pill);
    Color content = on ? kPinkHover : kSecondary;
    p.fillRoundRect(pill, on ? kVoted : kUnvoted, p.dip(14));
    p.drawGlyph(like ? u'\uE8E1' : u'\uE8E0',
                Rect{pill.x + p.dip(10), pill.y, p.dip(16), pill.height}, content, p.dip(14));
    p.drawText(Rect{pill.x + p.dip(30), pill.y, pill.width - p.dip(34), pill.height}, text, content,
               p.dip(12));
    // A comment whose id is not positive still shows its counts, but its pills take no clicks,
    // since a vote could not name the comment.
    if (commentId > 0) {
        p.addRegion(pill, Action(ActionKind::VoteComment, commentId, 0, like ? "like" : "dislike"),
                    commentVoteRegionId(commentId, like));
    }
    return pill.width;
}

// The name row: name, then VIP badge, country and client tag, the date at
// the right end of the text column.
void paintNameRow(PagePainter& p, const JsonValue& c, const std::string& name, float textX,
                  float rowTop, float textW) {
    bool vip = c.member("is_vip").asBool();
    std::string country = trimCopy(c.member("country").asString());
    const SourceTag* tag = sourceTag(c);
    // The three fields are tried in this order, and the first one that is not blank is formatted
    // and shown.
    std::string date = firstNonBlank({c.member("date").asString(), c.member("time_text").asString(),
                                      c.member("create_time").asString()});
    if (!date.empty()) date = formatDateTime(date);

    const float gap = p.dip(10);
    // Date, badge and tag claim their widths before the country and the name share the rest. The
    // date is capped at 138 dip, so an odd long value can't push the name out.
    float dateW =
        date.empty() ? 0 : std::min(p.measureText(date, p.dip(12)) + p.dip(4), p.dip(138));
    float vipW = vip ? p.dip(54) : 0;
    float tagW = tag ? p.dip(34) + p.measureText(tag->text, p.dip(12)) : 0;
    // In dip, with textW 600, a date of 120, no badge and a tag of 90, left becomes 600 - 130 -
    // 100 = 370. A country of 60 takes 70 with its gap, so the name may use up to 300.
    float left = textW;
    for (float w : {dateW, vipW, tagW}) {
        if (w > 0) left -= w + gap;
    }
    float countryW = 0;
    if (!country.empty()) {
        // The 0.48 share leaves the larger part of the remaining room to the name when the row is
        // tight, even if the country is long.
        countryW =
            std::min({p.dip(20) + p.measureText(country, p.dip(12)), p.dip(140), 0.48f * left});
        left -= countryW + gap;
    }
    float nameW = std::min(left, p.measureText(name, p.dip(15), true) + p.dip(4));

    const float rowH = p.dip(24);
    p.drawText(p.contentRect(textX, rowTop, nameW, rowH), name, vip ? kVipName : kLight, p.dip(15),
               true);
    // With no room left nameW can be negative. Counting it as 0 keeps the badge and what follows
    // from sliding left of the text column.
    float x = textX + std::max(nameW, 0.0f) + gap;
    if (vip) {
        Rect badge = p.contentRect(x, rowTop + p.dip(2), vipW, p.dip(20));
        p.fillGradient(badge, kVipBadgeFrom, kVipBadgeTo, p.dip(10));
        p.drawNavIcon("crown", badge.x + p.dip(5), badge.y + p.dip(1), p.dip(18), kVipBadgeText);
        p.drawText(Rect{badge.x + p.dip(23), badge.y, p.dip(29), badge.height}, "VIP",
                   kVipBadgeText, p.dip(11), true);
        // x advances by the widths subtracted from left above, gap included. A part drawn wider
        // than it was counted would run into the date.
        x += vipW + gap;
    }
    if (!country.empty()) {
        p.drawGlyph(u'\uE707', p.contentRect(x, rowTop, p.dip(14), rowH), kMeta, p.dip(13));
        p.drawText(p.contentRect(x + p.dip(16), rowTop, countryW - p.dip(16), rowH), country, kMeta,
                   p.dip(12));
        x += countryW + gap;
    }
    if (tag) {
        Rect pill = p.contentRect(x, rowTop + p.dip(1), tagW, p.dip(22));
        p.fillRoundRect(pill, kTagFill, p.dip(7));
        p.drawGlyph(tag->glyph, p.contentRect(x + p.dip(7), rowTop, p.dip(14), rowH), kTagText,
                    p.dip(13));
        p.drawText(p.contentRect(x + p.dip(25), rowTop, tagW - p.dip(29), rowH), tag->text,
                   kTagText, p.dip(12));
    }
    if (!date.empty()) {
        // Placed from the right end of the column, not from x, so dates line up from card to card
        // whatever stands before them.
        p.drawTextAligned(p.contentRect(textX + textW - dateW, rowTop, dateW, rowH), date, kMeta,
                          p.dip(12), 2);
    }
}

// One card at the cursor; the cursor moves below it whether or not it was
// in view (cards out of view are measured, not drawn, and record nothing).
void paintCommentCard(PagePainter& p, const JsonValue& c, int32_t depth) {
    const bool reply = depth > 0;
    // Depth 1 is indented by 36 dip and depth 2 by 72; depth 5 stays at 72, so that deep replies
    // keep a readable text column.
    const float indent = p.dip(36) * static_cast<float>(std::min(depth, 2));
    const float margin = p.dip(reply ? 14 : 18);
    const float avatar = p.dip(reply ? 32 : 40);
    const float textSize = p.dip(reply ? 14 : 15);
    // For a top-level card this is 0 + 18 + 40 + 12 = 70 dip, for a first reply 36 + 14 + 32 + 12
    // = 94. On a page 800 dip wide the text columns are then 712 and 692 wide.
    const float textX = indent + margin + avatar + p.dip(12);
    const float textW = p.width - textX - margin;
    std::string content = c.member("content").asString();
    // Measured for cards out of view too, because the position of the cards below depends on this
    // height.
    const float bodyH = p.measureWrapped(content, textSize, textW);
    const float top = p.cursorY;
    // Margin, name row, body, gap, pills, margin: a top-level body of 40 dip gives 18 + 32 + 40 +
    // 10 + 28 + 18 = 146. The drawing below uses the same offsets, so change both together.
    const float height = margin + p.dip(32) + bodyH + p.dip(10) + p.dip(28) + margin;
    Rect card = p.contentRect(indent, top, p.width - indent, height);

    // card is in window coordinates, as intersectsView expects, while top stays in content
    // coordinates for the calls that convert by themselves.
    if (intersectsView(p, card.y, card.height)) {
        {
            DrawingName named(p, "comment card");
            p.fillRoundRect(card, reply ? kSunken : kCard, p.dip(14));
            p.strokeRoundRect(card, kBorder, p.dip(14), 1);
        }
        // The reply arrow is drawn in the indent, starting 20 dip left of the card; the smallest
        // reply indent of 36 leaves room for it.
        if (reply) {
            IconPart arc;
            arc.kind = IconPart::Kind::Arc;
            arc.box = Rect{card.x - p.dip(20), card.y + margin + p.dip(4), p.dip(16), p.dip(16)};
            arc.startAngle = 90;
            arc.sweep = 90;
            p.canvas->drawIcon({arc}, kGrey, p.dip(1.5f));
            p.drawNavIcon("forward", card.x - p.dip(17), card.y + margin + p.dip(12), p.dip(16),
                          kGrey);
        }
        std::string name =
            firstNonBlank({c.member("author").asString(), c.member("nickname").asString(),
                           c.member("username").asString()});
        // The fallback is set before the avatar is painted, so a nameless author without a picture
        // still gets an initial.
        if (name.empty()) name = "用户";
        paintCommentAvatar(p, Rect{card.x + margin, card.y + margin, avatar, avatar},
                           c.firstPresent("author_avatar", "avatar").asString(), name,
                           c.member("is_vip").asBool());
        paintNameRow(p, c, name, textX, top + margin, textW);
        p.drawText(p.contentRect(textX, top + margin + p.dip(32), textW, bodyH + 1), content,
                   kLight, textSize, false, true);

        const UiState& page = p.app->page;
        int32_t id = c.firstPresent("comment_id", "id").asInt();
        // Looks up the change kept for this comment on the page. No entry means no change, and
        // find adds none while painting.
        auto delta = [id](const std::map<int32_t, int32_t>& m) {
            auto it = m.find(id);
            return it == m.end() ? 0 : it->second;
        };
        // Widened before the addition, because a count near the 32-bit limit plus a delta would
        // overflow. A service count of 12 with a delta of 1 shows as 13; the reply data is left as
        // it is.
        int64_t likes = int64_t{c.member("like_count").asInt()} + delta(page.commentLikeDelta);
        int64_t dislikes =
            int64_t{c.member("dislike_count").asInt()} + delta(page.commentDislikeDelta);
        float pillY = top + margin + p.dip(32) + bodyH + p.dip(10);
        // The like pill goes first because its width, which depends on the number, decides where
        // the dislike pill starts.
        float likeW = paintVotePill(p, textX, pillY, id, true, likes);
        paintVotePill(p, textX + likeW + p.dip(8), pillY, id, false, dislikes);
    }
    p.cursorY += height + p.dip(10);
}

// Draws at the cursor without moving it. paintComments advances the cursor itself, so the layout
// is the same when the composer is out of view and skipped.
void paintComposer(PagePainter& p, int64_t count) {
    AppState& app = *p.app;
    const float y = p.cursorY;
    const float w = p.width;

    // Header: glyph, title, count pill.
    p.drawGlyph(u'\uE8F2', p.contentRect(0, y, p.dip(26), p.dip(32)), kPinkHover, p.dip(22));
    // The title's box grows with a font wider than the usual one (a stand-in
    // font cut its second character), and the pill moves along.
    const float titleWidth = std::max(p.dip(54), p.measureText("评论", p.dip(21), true));
    p.drawText(p.contentRect(p.dip(34), y, titleWidth, p.dip(32)), "评论", kLight, p.dip(21), true);
    std::string countText = std::to_string(count);
    // With the usual 54 dip title both terms give 90. A title 60 dip wide moves the pill to 96.
    Rect pill = p.contentRect(std::max(p.dip(90), p.dip(36) + titleWidth), y + p.dip(5),
                              p.dip(16) + p.measureText(countText, p.dip(12), true), p.dip(22));
    p.fillRoundRect(pill, kCountPill, p.dip(11));
    p.drawTextCentered(pill, countText, kPinkHover, p.dip(12), true);
    const float cy = y + p.dip(46);

    Rect card = p.contentRect(0, cy, w, p.dip(76));
    p.fillGradient(card, kComposerFrom, kComposerTo, p.dip(15));
    p.strokeRoundRect(card, kComposerBorder, p.dip(15), 1);

    bool loggedIn = app.isLoggedIn();
    Rect avatar = p.contentRect(p.dip(18), cy + p.dip(18), p.dip(40), p.dip(40));
    if (loggedIn) {
        paintCommentAvatar(p, avatar, app.avatarUrl(), app.displayName(), app.isVip());
    } else {
        p.drawNavIcon("person", avatar.x, avatar.y, p.dip(40), kSecondary);
    }

    // The box runs from 70 to w - 144 and the button from w - 132 to w - 18, which leaves 12 dip
    // between them.
    Rect input = p.contentRect(p.dip(70), cy + p.dip(16), w - p.dip(214), p.dip(44));
    p.fillRoundRect(input, kSunken, p.dip(11));
    p.strokeRoundRect(input, p.hovered(input) ? kPinkHover : kBorder, p.dip(11), 1);
    // The box is painted in any case, but the field goes into it only while no modal is open.
    if (app.modal == ModalKind::None) {
        placeField(p, Rect{input.x + p.dip(4), input.y, input.width - p.dip(8), input.height},
                   fields::kComment, false, loggedIn ? "聊聊你对这部影片的看法…" : "登录后发表评论",
                   kSunkenColorref);
    }

    bool posting = app.page.commentPosting;
    // Read afresh at each paint, so the button follows the typing. Text of blanks alone counts as
    // empty, and a post under way disables the button until it ends.
    bool enabled = !posting && !trimCopy(fieldTexts().text(fields::kComment)).empty();
    Rect button = p.contentRect(w - p.dip(132), cy + p.dip(16), p.dip(114), p.dip(44));
    Color content = kWhite;
    if (enabled) {
        p.fillGradient(button, p.hovered(button) ? kPostHover : kPostFrom, kPostTo, p.dip(11));
    } else {
        p.fillRoundRect(button, kPostDisabled, p.dip(11));
        content = kPostDisabledText;
    }
    p.drawGlyph(u'\uE724', Rect{button.x + p.dip(12), button.y, p.dip(18), button.height}, content,
                p.dip(16));
    p.drawText(Rect{button.x + p.dip(36), button.y, p.dip(74), button.height},
               posting ? "发表中…" : "发表评论", content, p.dip(14), true);
    // A disabled button records no region, so a click on it posts nothing.
    if (enabled) p.addRegion(button, Action(ActionKind::PostComment), regions::kCommentPost);
}

}  // namespace

int32_t commentVoteRegionId(int32_t commentId, bool like) {
    // Two ids per comment; ids past the range's half wrap round.
    const int64_t slots = regions::kCommentVotes.count / 2;
    // C++ gives a negative remainder for a negative id, hence the second step. With 100 slots, id
    // 205 folds to 5 and id -3 to 97; the like pills then take indexes 11 and 195, the dislike
    // pills 10 and 194.
    int64_t folded = (static_cast<int64_t>(commentId) % slots + slots) % slots;
    return regions::kCommentVotes[static_cast<int32_t>(2 * folded + (like ? 1 : 0))];
}

void paintCommentAvatar(PagePainter& p, const Rect& r, std::string_view url, std::string_view name,
                        bool vip) {
    // Half the width as radius makes a circle only from a square, so callers pass equal width and
    // height.
    float radius = r.width / 2;
    if (!url.empty()) {
        p.drawPoster(url, r, radius);
    } else {
        p.fillGradient(r, kAvatarFrom, kAvatarTo, radius);
        // The letter scales with the avatar: 16.8 dip for a 40 dip circle, 13.44 for a 32 dip one.
        p.drawTextCentered(r, initialOf(name), kWhite, 0.42f * r.width, true);
    }
    if (vip) {
        DrawingName named(p, "vip ring");
        p.strokeRoundRect(r, kGold, radius, p.dip(1.5f));
    }
}

void paintComment(PagePainter& p, const JsonValue& comment, int32_t depth) {
    paintCommentCard(p, comment, depth);
    // The replies in order below their parent, depth first, on a list of our
    // own: the service's data decides how deep the tree goes.
    struct Level {
        // Points into the comment's own JSON, so the tree must stay alive and unchanged during the
        // walk.
        const JsonElements* replies;
        std::size_t next;
        int32_t depth;
    };
    std::vector<Level> levels;
    levels.push_back(Level{&comment.member("replies").asArray(), 0, depth + 1});
    // The top level is the list being painted, and an exhausted one is dropped to resume its
    // parent. If A has replies B and C, and B has D, the cards come out as A, B, D, C at depths 0,
    // 1, 2, 1.
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next >= level.replies->size()) {
            levels.pop_back();
            continue;
        }
        // next moves on before the deeper list is pushed, so coming back to this level continues
        // with the following reply.
        const JsonValue& reply = (*level.replies)[level.next++];
        // Copied because the push below may move the vector's storage and leave level dangling;
        // nothing may read level after it.
        int32_t replyDepth = level.depth;
        paintCommentCard(p, reply, replyDepth);
        const JsonElements& below = reply.member("replies").asArray();
        if (!below.empty()) levels.push_back(Level{&below, 0, replyDepth + 1});
    }
}

void paintComments(PagePainter& p) {
    UiState& page = p.app->page;
    // Set at each paint to 8 dip above the section, and to no less than 0, so it follows changes
    // in the height of what lies above.
    page.commentsTop = std::max(0, static_cast<int32_t>(p.cursorY - p.dip(8)));
    // Remembers where this section's regions begin, so the clipping at the end leaves earlier ones
    // alone.
    const std::size_t first = p.regions.size();

    const JsonValue& reply = page.data2;
    const JsonValue& listed = reply.member("comments");
    // A reply without a "comments" array falls back to its general item list. The copy lives until
    // the end of the function, which paintComment needs for the pointers it keeps while walking.
    std::vector<JsonValue> comments = listed.isArray() ? listed.asArray() : reply.items();
    int32_t total = std::max(reply.member("total").asInt(), page.pageTotal);

    if (intersectsView(p, p.windowY(p.cursorY), p.dip(122))) {
        // The count shown is at least the number of comments at hand: a total of 0 with 3 comments
        // listed shows 3.
        paintComposer(p, std::max<int64_t>(total, static_cast<int64_t>(comments.size())));
    }
    // The composer takes 46 + 76 = 122 dip, the height tested above, and 14 more separate it from
    // the first card. The step is taken even when nothing was drawn, or scrolling would shift the
    // list.
    p.cursorY += p.dip(136);

    if (comments.empty()) {
        // The loading line appears only when there is nothing to show; comments already held stay
        // painted while a request runs.
        if (page.commentsLoading) {
            p.drawLoadingLine();
        } else {
            const float y = p.cursorY;
            p.drawGlyph(u'\uE8F2', p.contentRect(0, y + p.dip(24), p.width, p.dip(36)), kGrey,
                        p.dip(30));
            p.drawTextCentered(p.contentRect(0, y + p.dip(70), p.width, p.dip(22)),
                               "还没有评论，来聊聊你的观后感吧", kSecondary, p.dip(14));
            p.cursorY += p.dip(116);
        }
    } else {
        for (const JsonValue& c : comments) paintComment(p, c, 0);
    }
    p.drawPager(page.pageNumber, total, kPerPage, false);
    // Has to come last, so that it also covers the regions the cards and the pager recorded.
    p.clipRegionsToView(first);
}

}  // namespace qv::pages
