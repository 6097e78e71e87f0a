// The header card of the title detail page: a blurred, darkened backdrop of
// the artwork, the poster with a soft shadow, the title with its VIP or
// limited-free badge, subtitle, score and facts, statistics, director,
// actors, the description (three lines until clicked), the play, favourite
// and vote buttons, five rating stars and a note on the VIP qualities.
//
// Sections: what the card shows | layout | painting | paintDetailHeader
#include <algorithm>
#include <string>
#include <vector>

#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/blocks.h"
#include "native/windows/app/pages/detail_page.h"
#include "native/windows/app/shell/base/text_helpers.h"

namespace qv::pages {

using namespace canvas;
using namespace canvas::colors;

namespace {

// Builds and paints the top card of the detail page, measuring first and drawing afterwards. The
// title's JSON is turned into display strings, the viewer's favourite, vote and playback state
// makes the buttons, and a layout pass works out wrapping, row positions and the card's height.
// The painters then walk down the text column with a running y. The heights counted by the layout
// and the steps taken while painting are written separately, so a change to one needs the same
// change in the other. Finally the page cursor moves by the measured height.
constexpr char16_t kPlayGlyph = 0xE768;
constexpr char16_t kHeartFilledGlyph = 0xEB52;
constexpr char16_t kHeartGlyph = 0xEB51;
constexpr char16_t kThumbUpGlyph = 0xE8E1;
constexpr char16_t kThumbDownGlyph = 0xE8E0;
constexpr char16_t kStarGlyph = 0xE735;

// ---- what the card shows ------------------------------------------------------------

struct HeaderTexts {
    std::string title;
    std::string badge;  // "VIP", "限免" or empty
    std::string subtitle;
    std::string score;  // empty without a rating
    // Free of empty strings once readVod is done, which the spacing in paintScoreAndFacts relies
    // on.
    std::vector<std::string> facts;
    std::string statistics;
    std::string director;
    std::string actors;
    std::string description;
    std::string vipNote;  // empty unless shown
    std::string backdrop;
    std::string poster;
    std::string likes;
    std::string dislikes;
    // True when parsePlayLines finds at least one line; without one the play button is shown
    // disabled.
    bool playable = false;
};

HeaderTexts readVod(const JsonValue& vod, bool viewerIsVip) {
    HeaderTexts t;
    t.title = vod.member("title").asString();
    // Blankness is tested on a trimmed copy, while a title that has text is shown as it came.
    if (trimCopy(t.title).empty()) t.title = "影片";
    // VIP wins when a title carries both marks, since the card has room for one badge.
    if (vod.firstPresent("is_vip", "isvip").asBool()) {
        t.badge = "VIP";
    } else if (vod.firstPresent("limit_free", "limitfree").asBool()) {
        t.badge = "限免";
    }
    t.subtitle = joined(
        {trimCopy(vod.member("title_en").asString()), trimCopy(vod.member("title_sub").asString())},
        " / ");
    const JsonValue& rating = vod.member("rating");
    // The number decides whether a score is shown, but the service's own text is what appears, so
    // its decimals are kept. A rating of 0 hides the score.
    if (rating.asNumber() > 0) t.score = rating.asString();

    int32_t year = vod.member("year").asInt();
    if (year > 0) t.facts.push_back(std::to_string(year));
    t.facts.push_back(joined(vod.member("areas").asStringList(), "/"));
    std::vector<std::string> genres = vod.member("tags").asStringList();
    // The types stand in only when there are no tags at all; the two lists are not mixed.
    if (genres.empty()) genres = vod.member("types").asStringList();
    t.facts.push_back(joined(genres, " "));
    std::string duration = vod.member("duration").asString();
    if (duration != "0") t.facts.push_back(duration);
    std::string remark = vod.member("remark").asString();
    int32_t updated = vod.member("updated_episodes").asInt();
    // An explicit remark has priority. Without one, 12 updated episodes give "更新至12集".
    if (remark.empty() && updated > 0) remark = "更新至" + std::to_string(updated) + "集";
    t.facts.push_back(remark);
    // Areas, genres, duration and remark may have added empty strings. Left in, each would still
    // take 2 units plus a 14 dip gap in the facts row.
    t.facts.erase(std::remove(t.facts.begin(), t.facts.end(), std::string()), t.facts.end());

    joinFacts(t.statistics, "播放", vod.member("play").asInt());
    joinFacts(t.statistics, "热度", vod.member("hot_score").asInt());
    joinFacts(t.statistics, "收藏", vod.member("favorite").asInt());

    t.director = vod.member("director").asString();
    t.actors = vod.member("actor").asString();
    // The service sends the synopsis as HTML; the card shows its text.
    t.description = trimCopy(htmlToText(vod.member("description").asString()));

    std::vector<std::string> vipQualities =
        vod.member("play_rule").member("vip_quality").asStringList();
    // The note is for viewers who lack VIP; for the others it stays empty and takes no height.
    if (!vipQualities.empty() && !viewerIsVip) {
        t.vipNote = joined(vipQualities, " / ") + " 清晰度需开通 VIP";
    }
    std::string poster = vod.member("poster").asString();
    std::string cover = vod.member("cover").asString();
    // The same two pictures in opposite order: the backdrop prefers the poster, the poster frame
    // prefers the cover. If one is blank, both places use the other.
    t.backdrop = firstNonBlank({poster, cover});
    t.poster = firstNonBlank({cover, poster});
    t.likes = formatCount(vod.member("like").asInt());
    t.dislikes = formatCount(vod.member("dislike").asInt());
    t.playable = !parsePlayLines(vod).empty();
    return t;
}

// Filled in two steps: buttonsOf sets look, label and action, then layoutHeader sets width, x and
// rowY. Painting before the second step would put zero-width buttons on top of each other.
struct DetailButton {
    ButtonStyle style = ButtonStyle::Normal;
    char16_t glyph = 0;
    std::string label;
    bool active = false;
    bool enabled = true;
    Action action;
    float width = 0;
    float x = 0, rowY = 0;  // within the text column's button rows
};

// The first match wins. With a resume episode of 3 the label is "继续播放 第3集", even while this title
// is open in the player.
std::string playLabel(const AppState& app, int32_t videoId) {
    if (app.playbackLoading) return "加载中…";
    if (app.page.resumeEpisode > 0) {
        return "继续播放 第" + std::to_string(app.page.resumeEpisode) + "集";
    }
    if (app.playbackOpen && app.playingVodId == videoId) return "正在播放";
    return "立即播放";
}

// The order matters: the index of a button also selects its region id in kDetailButtons, and the
// layout places the buttons in this sequence.
std::vector<DetailButton> buttonsOf(const AppState& app, const HeaderTexts& t, int32_t videoId) {
    const UiState& page = app.page;
    std::vector<DetailButton> b(4);
    b[0].style = ButtonStyle::Primary;
    b[0].glyph = kPlayGlyph;
    b[0].label = playLabel(app, videoId);
    // Disabled while playback loads, so a second click can't start another request from here.
    b[0].enabled = t.playable && !app.playbackLoading;
    b[0].action = Action(ActionKind::Play);
    b[1].glyph = page.isFavorite ? kHeartFilledGlyph : kHeartGlyph;
    b[1].label = page.isFavorite ? "已收藏" : "收藏";
    b[1].active = page.isFavorite;
    b[1].action = Action(ActionKind::ToggleFavorite);
    b[2].glyph = kThumbUpGlyph;
    b[2].label = t.likes;
    b[2].active = page.myVote == "like";
    b[2].action = Action(ActionKind::Vote, 0, 0, "like");
    b[3].glyph = kThumbDownGlyph;
    b[3].label = t.dislikes;
    b[3].active = page.myVote == "dislike";
    b[3].action = Action(ActionKind::Vote, 0, 0, "dislike");
    return b;
}

std::string ratingLabel(int32_t myRating) {
    // Ratings below 1 count as not rated and show the plain word; 8 shows "8 分".
    return myRating < 1 ? "评分" : std::to_string(myRating) + " 分";
}

// ---- layout -----------------------------------------------------------------------

struct HeaderLayout {
    float textX = 0;      // from the card's left edge
    float textWidth = 0;  // the column
    float lh13 = 0, lh14 = 0;
    float actorsLabel = 0, directorLabel = 0;
    float actorsHeight = 0;
    float descriptionFull = 0, descriptionHeight = 0;
    float starX = 0, starRowY = 0;  // within the button rows
    float lastRowY = 0;
    float cardHeight = 0;
};

// Draws nothing, but writes the button positions back into the list it is given. It must see the
// same texts and rating that are painted later, since their widths decide where rows break.
HeaderLayout layoutHeader(PagePainter& p, const HeaderTexts& t, std::vector<DetailButton>& buttons,
                          int32_t myRating) {
    HeaderLayout l;
    // Card padding 28, poster 220 and gap 28 make 276; another 28 on the right make the 304 below.
    // A page 1000 dip wide leaves a 696 dip column, and a narrow page still gets 160.
    l.textX = p.dip(276);
    l.textWidth = std::max(p.width - p.dip(304), p.dip(160));
    // One character measured with wrapping gives the real line height of the font, from which the
    // line limits below are built.
    l.lh13 = p.measureWrapped("字", p.dip(13), p.dip(100));
    l.lh14 = p.measureWrapped("字", p.dip(14), p.dip(100));
    l.directorLabel = p.measureText("导演：", p.dip(13));
    l.actorsLabel = p.measureText("主演：", p.dip(13));
    if (!t.actors.empty()) {
        // At most two lines. The extra 1 keeps a text of exactly two lines from being cut by
        // rounding.
        l.actorsHeight = std::min(
            p.measureWrapped(t.actors, p.dip(13), l.textWidth - l.actorsLabel), 2 * l.lh13 + 1);
    }
    if (!t.description.empty()) {
        // The full height is kept beside the shown one, because the painter needs it to tell
        // whether the text can fold.
        l.descriptionFull = p.measureWrapped(t.description, p.dip(14), l.textWidth);
        l.descriptionHeight = p.app->page.descriptionExpanded
                                  ? l.descriptionFull
                                  : std::min(l.descriptionFull, 3 * l.lh14 + 1);
    }

    // Buttons flow left to right and wrap when the next one would not fit;
    // the star block follows the same rule.
    const float rowStep = p.dip(42 + 10);
    float x = 0;
    float rowY = 0;
    for (DetailButton& b : buttons) {
        // The 54 dip hold the glyph (16), its gap to the label (6) and 16 of padding on either
        // side.
        b.width = p.dip(54) + p.measureText(b.label, p.dip(15));
        // The test for x > 0 keeps a button wider than the column on its empty row instead of
        // leaving a blank row above it. In a 300 dip column, widths 120, 100 and 90 start at 0 and
        // 130; the third would end at 330, so it moves to x 0, rowY 52.
        if (x > 0 && x + b.width > l.textWidth) {
            x = 0;
            rowY += rowStep;
        }
        b.x = x;
        b.rowY = rowY;
        x += b.width + p.dip(10);
    }
    // The 120 dip are the 6 dip inset added to starX and the 114 dip from the first star to the
    // rating label.
    float starBlock = p.dip(120) + p.measureText(ratingLabel(myRating), p.dip(12));
    if (x > 0 && x + starBlock > l.textWidth) {
        x = 0;
        rowY += rowStep;
    }
    l.starX = x + p.dip(6);
    l.starRowY = rowY;
    l.lastRowY = rowY;

    // From here the heights are added in painting order: title 46, subtitle 30, facts 36,
    // statistics 28, and so on. Optional blocks count under the same conditions that
    // paintDetailHeader and paintPeople test.
    float content = p.dip(46);
    if (!t.subtitle.empty()) content += p.dip(30);
    content += p.dip(26 + 10);
    if (!t.statistics.empty()) content += p.dip(28);
    if (!t.director.empty()) content += l.lh13 + p.dip(10);
    if (!t.actors.empty()) content += l.actorsHeight + p.dip(10);
    if (!t.description.empty()) content += l.descriptionHeight + p.dip(10);
    content += p.dip(6) + l.lastRowY + p.dip(42);
    if (!t.vipNote.empty()) content += p.dip(26);
    // The content is at least as tall as the 330 dip poster, so the card is 386 dip or more.
    l.cardHeight = p.dip(28) + std::max(content, p.dip(330)) + p.dip(28);
    return l;
}

// ---- painting ---------------------------------------------------------------------

void paintBackdrop(PagePainter& p, const Rect& card, const std::string& address) {
    std::optional<PageImage> image = p.canvas->image(address);
    // Without a usable picture the card keeps its plain fill. The size test also protects the
    // scaling below, which divides by the row count.
    if (!image || image->width <= 0 || image->height <= 0) return;
    // Cover the card with 15 % to spare, so the blurred edges stay outside.
    auto rows = static_cast<float>(blurredHeight(kBlurredWidth, image->width, image->height));
    auto columns = static_cast<float>(kBlurredWidth);
    float w = card.width * 1.15f;
    float h = w * rows / columns;
    // Width is fitted first, height only if that falls short. On a 1000 by 400 card a 4:1 picture
    // would be 1150 by 287.5, less than the 460 needed, so it becomes 1840 by 460; a 2:3 picture
    // stays at 1150 by 1725.
    if (h < card.height * 1.15f) {
        h = card.height * 1.15f;
        w = h * columns / rows;
    }
    Rect dest{card.x + (card.width - w) / 2, card.y + (card.height - h) / 2, w, h};
    p.canvas->drawBlurredImage(*image, address, card, p.dip(16), dest);
}

void paintCardAndPoster(PagePainter& p, const Rect& card, const HeaderTexts& t) {
    p.fillRoundRect(card, kCard, p.dip(16));
    if (!t.backdrop.empty()) paintBackdrop(p, card, t.backdrop);
    // The dark veil, about 62 % opaque, lies over the backdrop and under the texts, so light
    // lettering stays readable on a bright picture.
    p.fillRoundRect(card, withAlpha(kBlack, 158), p.dip(16));
    Rect poster{card.x + p.dip(28), card.y + p.dip(28), p.dip(220), p.dip(330)};
    {
        DrawingName named(p, "poster shadow");
        // Six faint layers reach 3 to 18 dip beyond the poster and are shifted down by 10. Their
        // overlap makes the fade: about 5 % black where one layer lies, about 29 % where all six
        // do.
        for (int i = 1; i <= 6; ++i) {
            float d = p.dip(3.0f * static_cast<float>(i));
            p.fillRoundRect(Rect{poster.x - d, poster.y - d + p.dip(10), poster.width + 2 * d,
                                 poster.height + 2 * d},
                            withAlpha(kBlack, 14), p.dip(12) + d);
        }
    }
    p.drawPoster(t.poster, poster, p.dip(12));
}

void paintTitleRow(PagePainter& p, float x, float y, float column, const HeaderTexts& t) {
    float titleWidth = p.measureText(t.title, p.dip(26), true) + 2;
    float badgeWidth = 0;
    if (!t.badge.empty()) {
        badgeWidth = p.dip(12) + p.measureText(t.badge, p.dip(11), true);
        // The title gives way to the badge: in a 400 dip column with a 40 dip badge it gets at
        // most 350, so the badge stays inside the column.
        titleWidth = std::min(titleWidth, column - (badgeWidth + p.dip(10)));
    } else {
        titleWidth = std::min(titleWidth, column);
    }
    p.drawText(Rect{x, y, titleWidth, p.dip(36)}, t.title, kLight, p.dip(26), true);
    if (t.badge.empty()) return;
    Rect badge{x + titleWidth + p.dip(10), y + p.dip(9), badgeWidth, p.dip(18)};
    bool vip = t.badge == "VIP";
    p.drawTag(badge, t.badge, vip ? 0x0051c4f5 : 0x008140ff, vip);
}

// Returns the y below the row's 10 px gap.
float paintScoreAndFacts(PagePainter& p, float x, float y, float column, const HeaderTexts& t) {
    const float rowHeight = p.dip(26);
    float fx = x;
    if (!t.score.empty()) {
        DrawingName named(p, "score");
        float w = p.measureText(t.score, p.dip(18), true) + 2;
        p.drawText(Rect{x, y, w, rowHeight}, t.score, kGold, p.dip(18), true);
        fx = x + w + p.dip(14);
    }
    for (const std::string& fact : t.facts) {
        float left = x + column - fx;
        // Less than 24 dip would show hardly a character, so this fact and those after it are
        // dropped. A fact that starts with more room is narrowed to what is left.
        if (left < p.dip(24)) break;
        float w = std::min(p.measureText(fact, p.dip(14)) + 2, left);
        p.drawText(Rect{fx, y, w, rowHeight}, fact, kSecondary, p.dip(14));
        fx += w + p.dip(14);
    }
    // The row takes its height even when it has neither score nor facts, as layoutHeader counts it
    // unconditionally.
    return y + rowHeight + p.dip(10);
}

float paintPeople(PagePainter& p, float x, float y, float column, const HeaderTexts& t,
                  const HeaderLayout& l) {
    if (!t.director.empty()) {
        p.drawText(Rect{x, y, l.directorLabel + 2, l.lh13}, "导演：", kGrey, p.dip(13));
        // The director gets a single line, while the actors below wrap within the height the
        // layout allowed them.
        p.drawText(Rect{x + l.directorLabel, y, column - l.directorLabel, l.lh13}, t.director,
                   kSecondary, p.dip(13));
        y += l.lh13 + p.dip(10);
    }
    if (!t.actors.empty()) {
        p.drawText(Rect{x, y, l.actorsLabel + 2, l.lh13}, "主演：", kGrey, p.dip(13));
        p.drawText(Rect{x + l.actorsLabel, y, column - l.actorsLabel, l.actorsHeight}, t.actors,
                   kSecondary, p.dip(13), false, true);
        y += l.actorsHeight + p.dip(10);
    }
    return y;
}

void paintButton(PagePainter& p, const DetailButton& b, const Rect& r, int32_t id) {
    bool primary = b.style == ButtonStyle::Primary;
    {
        DrawingName named(p, "button frame");
        p.drawButtonFrame(r, static_cast<int>(b.style), b.active, b.enabled);
    }
    float labelWidth = p.measureText(b.label, p.dip(15));
    // Centres glyph, gap and label as one group. At the width chosen by the layout this leaves 16
    // dip on the left.
    float left = r.x + (r.width - (p.dip(16 + 6) + labelWidth)) / 2;
    Color c = primary ? kWhite : (b.active ? kPink : kLight);
    c = withAlpha(c, b.enabled ? 255 : 127);
    p.drawGlyph(b.glyph, Rect{left, r.y, p.dip(16), r.height}, c, p.dip(primary ? 13 : 15));
    p.drawText(Rect{left + p.dip(22), r.y, labelWidth + 2, r.height}, b.label, c, p.dip(15));
    // A disabled button is drawn at half opacity and records no region, so it can't be clicked.
    if (b.enabled) p.addRegion(r, b.action, id);
}

void paintStars(PagePainter& p, float x, float rowTop, int32_t myRating) {
    Rect stars[5];
    // Two points make one star and an odd point is dropped: a rating of 7 lights three stars,
    // while the label still says 7.
    int32_t lit = myRating / 2;
    int32_t hovered = 0;
    // All five boxes are tested before any star is drawn, because pointing at the fourth must also
    // light the three before it.
    for (int32_t j = 1; j <= 5; ++j) {
        stars[j - 1] = Rect{x + p.dip(22.0f * static_cast<float>(j - 1)),
                            rowTop + (p.dip(42) - p.dip(24)) / 2, p.dip(20), p.dip(24)};
        if (p.hovered(stars[j - 1])) hovered = j;
    }
    if (hovered > 0) lit = hovered;
    for (int32_t j = 1; j <= 5; ++j) {
        p.drawGlyph(kStarGlyph, stars[j - 1], j <= lit ? kGold : kGrey, p.dip(18));
        // Star 4 sends a rating of 8, so clicks give even ratings from 2 to 10.
        p.addRegion(stars[j - 1], Action(ActionKind::Rate, 2 * j), regions::kRatingStars[j - 1]);
    }
    p.drawText(Rect{x + p.dip(114), rowTop, p.dip(60), p.dip(42)}, ratingLabel(myRating), kGrey,
               p.dip(12));
}

}  // namespace

// ---- paintDetailHeader ------------------------------------------------------------

std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (const std::string& part : parts) {
        // Empty parts are skipped together with their separator, so a lone subtitle comes out
        // without a stray slash.
        if (part.empty()) continue;
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

void joinFacts(std::string& text, std::string_view label, int32_t count) {
    // Counts of zero or less leave the text untouched. If the first count is 0, the row starts
    // with the second and has no leading dot.
    if (count <= 0) return;
    if (!text.empty()) text += " · ";
    text.append(label).append(" ").append(formatCount(count));
}

void paintDetailHeader(PagePainter& p, const JsonValue& vod, int32_t videoId) {
    const AppState& app = *p.app;
    HeaderTexts t = readVod(vod, app.isVip());
    std::vector<DetailButton> buttons = buttonsOf(app, t, videoId);
    // Has to follow buttonsOf, whose labels it measures, and precede all drawing, since the card's
    // background needs the final height.
    HeaderLayout l = layoutHeader(p, t, buttons, app.page.myRating);

    Rect card = p.contentRect(0, p.cursorY, p.width, l.cardHeight);
    // Off screen the card is only measured, so scrolling stays stable.
    if (card.y + card.height > p.originY && card.y < p.originY + p.viewHeight) {
        paintCardAndPoster(p, card, t);
    }

    const float x = card.x + l.textX;
    const float column = l.textWidth;
    float y = card.y + p.dip(28);
    paintTitleRow(p, x, y, column, t);
    y += p.dip(46);
    if (!t.subtitle.empty()) {
        p.drawText(Rect{x, y, column, p.dip(20)}, t.subtitle, kGrey, p.dip(14));
        y += p.dip(30);
    }
    y = paintScoreAndFacts(p, x, y, column, t);
    if (!t.statistics.empty()) {
        p.drawText(Rect{x, y, column, p.dip(18)}, t.statistics, kGrey, p.dip(13));
        y += p.dip(28);
    }
    y = paintPeople(p, x, y, column, t, l);
    if (!t.description.empty()) {
        Rect box{x, y, column, l.descriptionHeight + 1};
        p.drawText(box, t.description, kSecondary, p.dip(14), false, true);
        // Only a description longer than three lines folds.
        if (l.descriptionFull > 3 * l.lh14 + 1) {
            p.addRegion(box, Action(ActionKind::ToggleDescription), regions::kDescription);
        }
        y += l.descriptionHeight + p.dip(10);
    }

    // Button, star and note positions are relative to this line; the 6 dip above it are part of
    // the height in layoutHeader.
    const float rowsTop = y + p.dip(6);
    for (size_t i = 0; i < buttons.size(); ++i) {
        const DetailButton& b = buttons[i];
        paintButton(p, b, Rect{x + b.x, rowsTop + b.rowY, b.width, p.dip(42)},
                    regions::kDetailButtons[static_cast<int32_t>(i)]);
    }
    paintStars(p, x + l.starX, rowsTop + l.starRowY, app.page.myRating);
    if (!t.vipNote.empty()) {
        // The note starts 10 dip below the 42 dip high last row; with its own 16 this makes the 26
        // counted for it in the layout.
        p.drawText(Rect{x, rowsTop + l.lastRowY + p.dip(42 + 10), column, p.dip(16)}, t.vipNote,
                   kGrey, p.dip(12));
    }
    p.cursorY += l.cardHeight;
}

}  // namespace qv::pages
