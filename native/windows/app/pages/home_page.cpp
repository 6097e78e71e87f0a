// Home and the four channel pages, top to bottom: the channel header
// (channels only), the carousel of promoted titles, "继续观看" (home only), one
// advert, the hot list (home only), the modules of poster cards and the
// ranking grid (channels only). Also the advert block the detail page shares.
//
// Sections: channel table | carousel | continue watching | advert | hot list
// | modules and ranking | the page
#include <algorithm>
#include <string>
#include <vector>

#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/blocks.h"
#include "native/windows/app/pages/home_page.h"
#include "native/windows/app/pages/page_loads.h"
#include "native/windows/app/pages/page_replies.h"
#include "native/windows/app/pages/page_table.h"
#include "native/windows/app/shell/base/text_helpers.h"
#include "native/windows/app/shell/model/request_layer.h"

namespace qv::pages {

using namespace canvas;
using namespace canvas::colors;

namespace {

// ---- channel table ----------------------------------------------------------------

struct Channel {
    const char* title;
    const char* classify;  // the filter page's category
};

Channel channelOf(const std::string& param) {
    if (param == "movie") return {"电影", "1"};
    if (param == "tv") return {"电视剧", "2"};
    if (param == "anime") return {"动漫", "3"};
    if (param == "variety") return {"综艺", "4"};
    return {"频道", ""};
}

void paintChannelHeader(PagePainter& p, const Channel& channel) {
    p.drawText(p.contentRect(0, p.cursorY, p.dip(200), p.dip(36)), channel.title, kLight, p.dip(22),
               true);
    p.drawButton(p.width - p.dip(110), p.cursorY, p.dip(110), p.dip(30), "更多筛选 ›",
                 ButtonStyle::Normal, Action(ActionKind::Filter, 0, 0, channel.classify, ""),
                 regions::kMoreFilters);
    p.cursorY += p.dip(48);
}

// ---- carousel ---------------------------------------------------------------------

std::string slidePicture(const JsonValue& slide) {
    return slide.firstPresent("custom_bg", "cover", "movie_pic").asString();
}

void paintSlide(PagePainter& p, const JsonValue& slide, int32_t number, const Rect& r, bool twoUp) {
    float left = r.x + p.dip(28);
    float bottom = r.y + r.height;
    p.drawPoster(slidePicture(slide), r, p.dip(14));
    p.fillGradientRoundRect(r, withAlpha(kPage, 230), withAlpha(kPage, 0), GradientMode::Horizontal,
                            p.dip(14));
    float titleY = bottom - p.dip(twoUp ? 120 : 150);
    std::string name = slide.member("movie_name").asString();
    p.drawText(Rect{left, titleY, 0.7f * r.width, p.dip(36)}, name, kWhite, p.dip(twoUp ? 22 : 28),
               true);
    std::string promo = slide.member("promo_text").asString();
    if (!promo.empty()) {
        p.drawText(Rect{left, titleY + p.dip(36), 0.6f * r.width, p.dip(20)}, promo, kPink,
                   p.dip(13), true);
    }
    std::string description = slide.member("description").asString();
    if (!description.empty()) {
        p.drawText(Rect{left, titleY + p.dip(58), std::min(p.dip(460), 0.62f * r.width), p.dip(36)},
                   description, kSecondary, p.dip(12), false, true);
    }
    const JsonValue& rating = slide.member("rating");
    if (rating.asNumber() > 0) {
        p.drawText(Rect{left, bottom - p.dip(36), p.dip(120), p.dip(24)}, rating.asString() + " 分",
                   kGold, p.dip(16), true);
    }
    // A slide without an id searches for its name.
    p.addRegion(r, Action(ActionKind::OpenVideo, slide.member("movie_id").asInt(), 0, name),
                regions::kCarouselSlides[number]);
}

void paintCarouselControls(PagePainter& p, float top, float height, int32_t positions,
                           int32_t current) {
    Rect band = p.contentRect(0, top, p.width, height);
    bool over = p.hovered(band);
    float boxTop = top + height / 2 - p.dip(24);
    struct Arrow {
        float x;
        const char* icon;
        int32_t step;
        int32_t id;
    };
    const Arrow arrows[] = {
        {p.dip(8), "back", -1, regions::kCarouselPrevious},
        {p.width - p.dip(44), "forward", 1, regions::kCarouselNext},
    };
    for (const Arrow& a : arrows) {
        Rect box = p.contentRect(a.x, boxTop, p.dip(36), p.dip(48));
        if (over) {
            p.fillRoundRect(box, withAlpha(kBlack, 90), p.dip(8));
            p.drawNavIcon(a.icon, box.x + p.dip(8), box.y + p.dip(14), p.dip(18), kWhite);
        }
        p.addRegion(box, Action(ActionKind::ScrollStrip, a.step), a.id);
    }
    float dotY = top + height - p.dip(22);
    float firstX = (p.width - static_cast<float>(positions) * p.dip(16)) / 2;
    for (int32_t i = 0; i < positions; ++i) {
        float x = firstX + static_cast<float>(i) * p.dip(16);
        bool on = i == current;
        p.fillRoundRect(p.contentRect(x, dotY, p.dip(on ? 18 : 8), p.dip(8)),
                        on ? kPink : withAlpha(kWhite, 110), p.dip(4));
        p.addRegion(p.contentRect(x - p.dip(4), dotY - p.dip(6), p.dip(20), p.dip(20)),
                    Action(ActionKind::ScrollStrip, 100 + i), regions::kCarouselDots[i]);
    }
}

// Writes the carousel's offset, step and positions on every paint, so a
// resize between one and two slides or a reload with fewer slides keeps them
// consistent for the scroll action and the shell's timer.
void paintCarousel(PagePainter& p, const JsonValue& data, bool isChannel) {
    UiState& page = p.app->page;
    std::vector<const JsonValue*> slides;
    for (const JsonValue& s : data.member("carousel_items").asArray()) {
        if (s.member("movie_id").asInt() >= 1 || !s.member("movie_name").asString().empty()) {
            slides.push_back(&s);
        }
    }
    auto n = static_cast<int32_t>(slides.size());
    if (n == 0) {
        page.carouselOffset = 0;
        page.carouselStep = 1;
        page.carouselCount = 1;
        return;
    }
    const float height = p.dip(isChannel ? 320 : 400);
    const float gap = p.dip(16);
    bool twoUp = !isChannel && n > 1 && p.width >= p.dip(1120);
    int32_t offset = page.carouselOffset;
    if (offset < 0 || offset >= n) offset = 0;
    int32_t step = 1;
    int32_t positions = n;
    float slideWidth = p.width;
    if (twoUp) {
        step = 2;
        positions = (n + 1) / 2;
        slideWidth = (p.width - gap) / 2;
        offset -= offset % 2;
    }
    page.carouselOffset = offset;
    page.carouselStep = step;
    page.carouselCount = positions;

    const float top = p.cursorY;
    // The arrows show while the pointer is anywhere over the band, also over
    // the gap between two slides and over the other slide.
    if (positions > 1) {
        p.addHoverBand(p.contentRect(0, top, p.width, height), regions::kCarouselBand);
    }
    std::vector<std::string> shown;
    for (int32_t k = 0; k < step; ++k) {
        int32_t number = (offset + k) % n;
        shown.push_back(slidePicture(*slides[static_cast<size_t>(number)]));
        Rect r = p.contentRect(static_cast<float>(k) * (slideWidth + gap), top, slideWidth, height);
        paintSlide(p, *slides[static_cast<size_t>(number)], number, r, twoUp);
    }
    // The view the timer turns to next, each slide in the place of the one it
    // follows: its pictures are made ahead, off the UI thread, so the change
    // itself decodes nothing.
    std::vector<ExpectedImage> next;
    if (positions > 1) {
        const int32_t nextOffset = (offset / step + 1) % positions * step;
        for (int32_t k = 0; k < step; ++k) {
            Rect r =
                p.contentRect(static_cast<float>(k) * (slideWidth + gap), top, slideWidth, height);
            next.push_back(ExpectedImage{
                slidePicture(*slides[static_cast<size_t>((nextOffset + k) % n)]), r, p.dip(14)});
        }
    }
    // A slide's picture at its drawn size is as large as the band: only the
    // ones up now and those of the next view keep theirs, so a long stay on
    // home does not hold them all.
    const Rect resting = p.contentRect(0, top, slideWidth, height);
    for (const JsonValue* s : slides) {
        std::string picture = slidePicture(*s);
        auto isNext = [&](const ExpectedImage& e) { return e.address == picture; };
        if (std::find(shown.begin(), shown.end(), picture) == shown.end() &&
            std::none_of(next.begin(), next.end(), isNext)) {
            p.restPoster(picture, resting, p.dip(14));
        }
    }
    p.expectPosters(std::move(next));
    if (positions > 1) paintCarouselControls(p, top, height, positions, offset / step);
    p.cursorY += height + p.dip(28);
}

// ---- continue watching ------------------------------------------------------------

void paintContinueWatching(PagePainter& p, const JsonValue& recent) {
    std::vector<MovieCard> cards;
    std::vector<std::string> labels;
    for (const JsonValue& record : recent.items()) {
        MovieCard card = parseMovieCard(record);
        if (card.id <= 0) continue;
        int32_t episode = record.member("episode").asInt();
        labels.push_back(episode > 1 ? "看到第" + std::to_string(episode) + "集" : "继续观看");
        cards.push_back(std::move(card));
    }
    if (cards.empty()) return;
    p.drawSectionHeader("继续观看", "", "全部 ›", Action(ActionKind::NavItem, 9));
    paintMovieGrid(p, cards, true, &labels, 0);
    p.cursorY += p.dip(20);
}

// ---- hot list ---------------------------------------------------------------------

std::string hotListMeta(const JsonValue& item) {
    std::string year = item.member("year").asString();
    if (year == "0") year.clear();
    std::vector<std::string> tags = item.member("tags").asStringList();
    std::string tag = tags.empty() ? std::string() : tags.front();
    if (!year.empty() && !tag.empty()) return year + " · " + tag;
    return year.empty() ? tag : year;
}

void paintHotList(PagePainter& p, const JsonValue& data) {
    const auto& items = data.member("ranking_items").asArray();
    if (items.empty()) return;
    p.drawSectionHeader("热播榜", "", "", Action());
    auto count = static_cast<int32_t>(std::min<size_t>(items.size(), 10));
    bool twoColumns = p.width > p.dip(720);
    float columnWidth = twoColumns ? (p.width - p.dip(16)) / 2 : p.width;
    const float rowHeight = p.dip(76);
    for (int32_t i = 0; i < count; ++i) {
        const JsonValue& item = items[static_cast<size_t>(i)];
        int32_t row = twoColumns ? i / 2 : i;
        int32_t column = twoColumns ? i % 2 : 0;
        Rect r =
            p.contentRect(static_cast<float>(column) * (columnWidth + p.dip(16)),
                          p.cursorY + static_cast<float>(row) * p.dip(82), columnWidth, rowHeight);
        if (p.hovered(r)) p.fillRoundRect(r, kRaised, p.dip(8));
        p.drawTextCentered(Rect{r.x + p.dip(8), r.y, p.dip(28), rowHeight}, std::to_string(i + 1),
                           i < 3 ? kPink : kGrey, p.dip(16), true);
        p.drawPoster(
            firstNonBlank({item.member("cover").asString(), item.member("poster").asString()}),
            Rect{r.x + p.dip(40), r.y + p.dip(8), p.dip(44), p.dip(60)}, p.dip(6));
        float textWidth = r.width - p.dip(150);
        p.drawText(Rect{r.x + p.dip(96), r.y + p.dip(14), textWidth, p.dip(22)},
                   item.member("title").asString(), kLight, p.dip(14));
        p.drawText(Rect{r.x + p.dip(96), r.y + p.dip(40), textWidth, p.dip(18)}, hotListMeta(item),
                   kGrey, p.dip(12));
        const JsonValue& rating = item.member("rating");
        if (rating.asNumber() > 0) {
            p.drawTextAligned(Rect{r.x + r.width - p.dip(54), r.y, p.dip(44), rowHeight},
                              rating.asString(), kGold, p.dip(14), 2, true);
        }
        p.addRegion(r, Action(ActionKind::OpenVideo, item.member("id").asInt()),
                    regions::kHotList[i]);
    }
    int32_t rows = twoColumns ? (count + 1) / 2 : count;
    p.cursorY += static_cast<float>(rows) * p.dip(82) + p.dip(24);
}

// ---- modules and ranking ----------------------------------------------------------

bool hasCards(const JsonValue& module) { return !module.member("vods").asArray().empty(); }

// The first key with a module that has titles; later keys are not looked at,
// so a home reply that only fills "movie_modules" still shows them.
void paintModules(PagePainter& p, const JsonValue& data) {
    static const char* const kKeys[] = {"home_modules", "movie_modules", "tv_modules",
                                        "anime_modules", "variety_modules"};
    for (const char* key : kKeys) {
        const auto& modules = data.member(key).asArray();
        if (std::none_of(modules.begin(), modules.end(), hasCards)) continue;
        for (const JsonValue& module : modules) {
            if (!hasCards(module)) continue;
            p.drawSectionHeader(module.member("module_name").asString(),
                                module.member("sub_name").asString(), "", Action());
            paintMovieGrid(p, parseMovieCards(module.member("vods")), true, nullptr, 0);
            p.cursorY += p.dip(18);
        }
        return;
    }
}

void paintRankingGrid(PagePainter& p, const JsonValue& data) {
    const auto& items = data.member("ranking_items").asArray();
    if (items.empty()) return;
    p.drawSectionHeader("排行榜", "", "", Action());
    std::vector<MovieCard> cards;
    for (const JsonValue& item : items) {
        if (cards.size() == 12) break;
        MovieCard card = parseMovieCard(item);
        if (card.id > 0) cards.push_back(std::move(card));
    }
    paintMovieGrid(p, cards, false, nullptr, 0);
}

// ---- the page ---------------------------------------------------------------------

void paintHomePage(PagePainter& p, bool isChannel) {
    const UiState& page = p.app->page;
    const JsonValue& data = page.data1;
    // No reply yet (and no error): the loading look, not an empty page.
    if (data.isNull() && (page.pageLoading || page.pageError.empty())) {
        {
            DrawingName named(p, "carousel placeholder");
            p.fillRoundRect(p.contentRect(0, p.cursorY, p.width, p.dip(300)), kCard, p.dip(14));
        }
        p.cursorY += p.dip(330);
        p.drawLoadingLine();
        return;
    }
    if (data.isNull()) {
        p.drawErrorRow(page.pageError);
        return;
    }
    if (isChannel) paintChannelHeader(p, channelOf(p.app->route.param));
    paintCarousel(p, data, isChannel);
    if (!isChannel) paintContinueWatching(p, page.data2);
    paintAdBlock(p, data.member("ads"));
    if (!isChannel) paintHotList(p, data);
    paintModules(p, data);
    if (isChannel) paintRankingGrid(p, data);
}

}  // namespace

// ---- advert -----------------------------------------------------------------------

void paintAdBlock(PagePainter& p, const JsonValue& ads) {
    for (const JsonValue& ad : ads.asArray()) {
        std::string image = ad.member("image").asString();
        if (image.empty()) continue;
        Rect r = p.contentRect(0, p.cursorY, p.width, p.dip(110));
        p.drawPoster(image, r, p.dip(10));
        // The controller opens only http and https links.
        p.addRegion(r, Action(ActionKind::OpenUrl, 0, 0, ad.member("link").asString()),
                    regions::kAdvert);
        p.cursorY += p.dip(138);
        return;
    }
}

void paintHomePage(PagePainter& p) { paintHomePage(p, false); }
void paintChannelPage(PagePainter& p) { paintHomePage(p, true); }

// ---- the page's load ----------------------------------------------------------------

void loadHome(AppState& s) {
    fetchCached(&s, s.page.pageGeneration, "/home", {}, 1, 300, ReplyScope::Shared);
    if (s.isLoggedIn()) {
        fetchCached(&s, s.page.pageGeneration, "/watch-time/recent", {{"limit", "12"}}, 2, 120,
                    ReplyScope::PerUser);
    } else {
        s.page.data2 = JsonValue();
    }
}

void loadChannel(AppState& s) {
    const std::string& p = s.route.param;
    const char* path = p == "movie"     ? "/movie-page"
                       : p == "tv"      ? "/tv-page"
                       : p == "anime"   ? "/anime-page"
                       : p == "variety" ? "/variety-page"
                                        : "/home";
    fetchCached(&s, s.page.pageGeneration, path, {}, 1, 300, ReplyScope::Shared);
}

}  // namespace qv::pages
