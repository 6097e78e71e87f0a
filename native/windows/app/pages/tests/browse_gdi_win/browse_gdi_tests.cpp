// The filter bar, the search and history pages and the comments section
// painted through GDI+ into an offscreen bitmap: every drawing call succeeds
// and a few fills land where the layout puts them (no whole images: font
// rendering would make those brittle).
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>
#include <string>

#include "native/windows/app/canvas/framework/framework_objects.h"
#include "native/windows/app/canvas/framework/page_painter.h"
#include "native/windows/app/canvas/toolkit/gdi_page_canvas_win.h"
#include "native/windows/app/pages/blocks.h"
#include "native/windows/app/pages/page_table.h"
#include "native/windows/app/shell/base/tests/support/gdiplus_env_win.h"
#include "native/windows/app/shell/model/tests/fakes/app_state_env.h"

namespace qv::canvastest {
namespace {

using namespace qv::canvas;

// Opaque black, the colour the bitmap is cleared to before painting, so a pixel that no fill
// reached reads back as exactly this value.
constexpr uint32_t kBackground = 0xff000000;  // ARGB

// The GDI+ page canvas, except that icon glyphs are left out while the
// symbol font is missing (under Wine it is, and drawing with a font family
// that does not exist fails): every other call must succeed.
class GlyphsWhenAvailable : public PageCanvas {
  public:
    // Keeps a reference, so the wrapped canvas must outlive this one; GdiPage ensures that by
    // declaring gdiSurface before surface.
    explicit GlyphsWhenAvailable(PageCanvas& inner) : inner_(inner) {}
    void fillRoundRect(const Rect& r, const PageBrush& b, float radius) override {
        inner_.fillRoundRect(r, b, radius);
    }
    void strokeRoundRect(const Rect& f, Color c, float radius, float pen) override {
        inner_.strokeRoundRect(f, c, radius, pen);
    }
    void fillClipped(const Rect& r, const PageBrush& b, float radius) override {
        inner_.fillClipped(r, b, radius);
    }
    void drawText(const Rect& r, std::string_view t, const PageBrush& b, float size, int align,
                  bool bold, bool wrap) override {
        inner_.drawText(r, t, b, size, align, bold, wrap);
    }
    float measureText(std::string_view t, float size, bool bold) override {
        return inner_.measureText(t, size, bold);
    }
    float measureWrapped(std::string_view t, float size, float width) override {
        return inner_.measureWrapped(t, size, width);
    }
    // Availability is asked on each call. A skipped glyph makes no GDI+ call at all, so a missing
    // symbol font cannot spoil the status the tests read from the canvas afterwards.
    void drawGlyph(char16_t ch, const Rect& r, Color c, float size) override {
        if (symbolFontFamily()->IsAvailable()) inner_.drawGlyph(ch, r, c, size);
    }
    void drawIcon(const std::vector<IconPart>& parts, Color c, float pen) override {
        inner_.drawIcon(parts, c, pen);
    }
    std::optional<PageImage> image(std::string_view a) override { return inner_.image(a); }
    void drawImage(const PageImage& i, const Rect& clip, float radius, const Rect& dest) override {
        inner_.drawImage(i, clip, radius, dest);
    }
    Rect clipBounds() override { return inner_.clipBounds(); }
    bool clipEmpty() override { return inner_.clipEmpty(); }

  private:
    PageCanvas& inner_;
};

// The member order matters: each drawing object is built from the one before it, from bitmap
// through graphics, gdi, gdiSurface and surface to painter, and destruction runs the other way
// round. Moving a member up would hand its neighbour an object that is not built yet.
struct GdiPage : shelltest::AppStateEnvWith<FreshFramework> {
    Gdiplus::Bitmap bitmap{1200, 1600, PixelFormat32bppARGB};
    Gdiplus::Graphics graphics{&bitmap};
    GdiCanvas gdi{&graphics};
    // The picture lookup finds nothing for any address, so pages paint their placeholders and the
    // tests need no image files.
    GdiPageCanvas gdiSurface{gdi, [](std::string_view) -> GdiPicture* { return nullptr; }};
    GlyphsWhenAvailable surface{gdiSurface};
    PagePainter painter{surface, state};

    GdiPage() {
        graphics.Clear(Gdiplus::Color(kBackground));
        // The area reaches exactly to the bitmap's far corner: 200 + 1000 = 1200 across and 56 +
        // 1544 = 1600 down. Layout positions are therefore also bitmap pixels, and a region's
        // rectangle can be passed to at() without conversion.
        painter.setContentArea(Rect{200, 56, 1000, 1544}, 0);
    }

    // Fractions are cut off, not rounded, before the pixel is read. The value comes back as ARGB
    // with alpha in the top byte, so an opaque fill compares as 0xff followed by its red, green
    // and blue.
    uint32_t at(float x, float y) {
        Gdiplus::Color c;
        bitmap.GetPixel(static_cast<INT>(x), static_cast<INT>(y), &c);
        return c.GetValue();
    }
    // Searches in recording order, so with several regions of one kind the earliest painted wins.
    // The pointer leads into painter.regions and holds only until that list changes; null means
    // that no such region was recorded.
    const HitRegion* firstOf(ActionKind kind) const {
        for (const HitRegion& r : painter.regions) {
            if (r.action.kind == kind) return &r;
        }
        return nullptr;
    }
};

TEST(BrowseGdi, FilterBarChipsAndFoldSwitch) {
    GdiPage p;
    p.state.route = Route{PageKind::Filter, "", 0};
    std::string years = "[";
    // Counts down from 2025 to 1990, both included, which gives 36 entries. The comma goes in
    // front of every year except the first, so the array has no trailing one.
    for (int y = 2025; y >= 1990; --y) {
        if (y < 2025) years += ',';
        years.append(R"({"name":")").append(std::to_string(y)).append("\"}");
    }
    years += ']';
    p.state.page.data3 = parseJson(
        std::string(R"({"classifys":[{"id":1,"name":"电影"}],"years":)").append(years).append("}"));
    // Filter values are kept as text, so the numeric id 1 of the category above is selected by the
    // string "1".
    p.state.page.filters["classify"] = "1";
    pages::paintFilterBar(p.painter);
    EXPECT_EQ(p.gdi.lastStatus, Gdiplus::Ok);
    ASSERT_NE(p.firstOf(ActionKind::ToggleFilterRow), nullptr) << "36 years fold";
    // The chosen category's chip is pink at its left end (clear of its label).
    for (const HitRegion& r : p.painter.regions) {
        // A chip's action carries the filter's name in text and its value in text2, which is how
        // the selected one is told from the others.
        if (r.action.text == "classify" && r.action.text2 == "1") {
            EXPECT_EQ(p.at(r.rect.x + 16, r.rect.y + 4), 0xffff4081u);
        }
    }
}

TEST(BrowseGdi, SearchAndHistoryPages) {
    GdiPage search;
    search.state.route = Route{PageKind::Search, "", 0};
    // Two history entries and two suggested keywords make the four search chips counted below. The
    // second history entry looks like a path and the second keyword is a bare string instead of an
    // object, yet each must still give a chip.
    search.state.searchHistory = {"星河", "../favorites"};
    search.state.page.data2 = parseJson(R"([{"keyword":"长夜将明"},"风之旅人"])");
    pages::paintPage(search.painter);
    EXPECT_EQ(search.gdi.lastStatus, Gdiplus::Ok);
    int chips = 0;
    for (const HitRegion& r : search.painter.regions) chips += r.action.kind == ActionKind::Search;
    EXPECT_EQ(chips, 4);

    GdiPage history;
    history.state.route = Route{PageKind::History, "", 0};
    history.state.page.data1 = parseJson(
        R"({"records":[{"vod_id":102,"episode":3,"position":700,"update_time":"2025-03-01 10:00:00",)"
        R"("vod":{"vod_name":"长夜将明","vod_pic":""}}],"total":1})");
    pages::paintPage(history.painter);
    EXPECT_EQ(history.gdi.lastStatus, Gdiplus::Ok);
    const HitRegion* card = history.firstOf(ActionKind::OpenVideo);
    ASSERT_NE(card, nullptr);
    // The content area is 1000 wide with a margin of 28 on both sides: 1000 - 2 * 28 = 944.
    EXPECT_EQ(card->rect.width, 944) << "one record, one full-width card";
    EXPECT_EQ(history.at(card->rect.x + 200, card->rect.y + 90), 0xff1c2130u) << "the card fill";
    // Close to the card's left end, where the poster goes. The record's picture address is empty,
    // so the placeholder's fill shows there instead of the card's.
    EXPECT_EQ(history.at(card->rect.x + 30, card->rect.y + 40), 0xff242a3au)
        << "the poster's placeholder";
}

TEST(BrowseGdi, CommentsWithRepliesVotesAndTags) {
    GdiPage p;
    p.state.route = Route{PageKind::Detail, "", 103};
    // One comment with a reply that has a reply of its own, so three cards are painted from one
    // top-level entry: 5200, 5201 and 5202.
    p.state.page.data2 =
        parseJson(R"({"total":1,"comments":[{"comment_id":5200,"content":"这部动画值得一看。",
        "author":"会员戊","is_vip":true,"source":"tv","country":"日本","like_count":9,
        "create_time":"2025-03-01 00:00:00","replies":[{"comment_id":5201,"content":"第1层回复",
        "author":"影迷丙","source":"android","replies":[{"comment_id":5202,"content":"第2层回复",
        "author":"路人丁","source":"ios","replies":[]}]}]}]})");
    p.state.page.commentVotes[5200] = "like";
    pages::paintComments(p.painter);
    EXPECT_EQ(p.gdi.lastStatus, Gdiplus::Ok);
    const HitRegion* like = p.firstOf(ActionKind::VoteComment);
    ASSERT_NE(like, nullptr);
    // Regions are recorded in drawing order, so the first vote region must belong to the top
    // comment, the one with the vote set above.
    EXPECT_EQ(like->action.arg1, 5200);
    int votes = 0;
    for (const HitRegion& r : p.painter.regions) votes += r.action.kind == ActionKind::VoteComment;
    EXPECT_EQ(votes, 6) << "two pills on each of the three cards";
    // The top card's fill at its right edge, and the voted pill's pink wash.
    EXPECT_EQ(p.at(228 + 944 - 8, like->rect.y + 14), 0xff1c2130u);
    // The wash is blended over the card, so its exact value is left open and only a difference
    // from the plain card fill is required. Both samples lie 14 below the pill's top, half of its
    // height of 28.
    EXPECT_NE(p.at(like->rect.x + 2, like->rect.y + 14), 0xff1c2130u);
}

}  // namespace
}  // namespace qv::canvastest
