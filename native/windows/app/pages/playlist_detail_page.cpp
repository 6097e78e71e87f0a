// The playlist detail page: a header card with the title, description, size
// and owner, the like button and (for the owner) the delete button, then the
// playlist's titles as a movie grid.
#include <algorithm>
#include <string>
#include <cmath>
#include <vector>

#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/account_ui.h"
#include "native/windows/app/pages/blocks.h"
#include "native/windows/app/pages/page_loads.h"
#include "native/windows/app/pages/page_replies.h"
#include "native/windows/app/pages/page_table.h"
#include "native/windows/app/pages/playlist_detail_page.h"
#include "native/windows/app/shell/base/text_helpers.h"
#include "native/windows/app/shell/model/request_layer.h"

namespace qv::pages {

using namespace canvas;
using namespace canvas::colors;

namespace {

// The first key that holds an array wins, even an empty one: with "items" as [] a filled "vods" is
// not looked at. "movies" is returned unchecked, whatever it holds.
JsonValue playlistItems(const JsonValue& reply) {
    for (const char* key : {"items", "vods", "list"}) {
        if (reply.member(key).isArray()) return reply.member(key);
    }
    return reply.member("movies");
}

// The line is 20 dip high and starts 48 below the cursor. The advance of 116 is 48 + 20 + 48,
// which leaves the same space under it as above.
void emptyNote(PagePainter& p, const char* text) {
    p.drawTextCentered(p.contentRect(0, p.cursorY + p.dip(48), p.width, p.dip(20)), text, kGrey,
                       p.dip(14));
    p.cursorY += p.dip(116);
}

}  // namespace

void paintPlaylistDetailPage(PagePainter& p) {
    const AppState& a = *p.app;
    // Number of regions present before this page adds its own, handed to clipRegionsToView at the
    // end. The early returns below happen before a region is added, so they need no clipping.
    std::size_t first = p.regions.size();
    const JsonValue& reply = a.page.data1;
    // The loading line appears only while there is nothing to show; during a load with data
    // already present, that data goes on being painted.
    if (a.page.pageLoading && reply.isNull()) {
        p.drawLoadingLine();
        return;
    }
    // The record is either nested under "playlist" or the reply itself. The second form serves the
    // fallback of onPlaylistDetailLoaded, which stores the playlist's own record as data1.
    const JsonValue& nested = reply.member("playlist");
    const JsonValue& pl = nested.isObject() ? nested : reply;
    // Also reached when loading has ended without data, since a null reply is no object.
    if (!pl.isObject() || pl.asObject().empty()) {
        emptyNote(p, "片单不存在");
        return;
    }
    std::vector<MovieCard> cards = parseMovieCards(playlistItems(reply));

    std::string title =
        firstNonBlank({pl.member("title").asString(), pl.member("name").asString()});
    std::string description = pl.member("description").asString();
    if (trimCopy(description).empty()) description = "暂无简介";
    int32_t size = pl.member("item_count").asInt();
    // Without a positive count in the record, the number of parsed cards is shown.
    if (size <= 0) size = static_cast<int32_t>(cards.size());
    std::string owner = pl.firstPresent("user_name", "username").asString();
    if (trimCopy(owner).empty()) owner = "匿名";
    std::string meta = std::to_string(size) + " 部影片 · 创建者 " + owner;
    // The local like change is added to the count of the reply, so 12 with a delta of 1 is shown
    // as 13 before the page is loaded again.
    std::string likes =
        formatCount(pl.firstPresent("like_count", "like").asInt() + a.page.playlistLikeDelta);
    // Only hides or shows the button: the service decides who may delete.
    bool owns = a.isLoggedIn() && pl.member("user_id").asInt64() != 0 &&
                pl.member("user_id").asInt64() == a.userId();

    // 54 dip is 16 of padding on both sides, a 16 dip glyph and a 6 dip gap; the text width comes
    // on top.
    float likeW = p.dip(54) + p.measureText(likes, p.dip(14));
    float deleteW = p.dip(32) + p.measureText("删除片单", p.dip(14));
    float group = likeW + (owns ? deleteW + p.dip(12) : 0);
    // What the card's padding, the buttons and a 12 dip gap leave for the text, but at least 120
    // dip. At scale 1, a width of 800 with a button group of 100 gives 656.
    float column = std::max(p.width - p.dip(32) - group - p.dip(12), p.dip(120));
    float descriptionHeight = p.measureWrapped(description, p.dip(14), column);
    float cardHeight =
        std::max(p.dip(30 + 6 + 6 + 4 + 18) + descriptionHeight, p.dip(36)) + p.dip(32);
    Rect card = p.contentRect(0, p.cursorY, p.width, cardHeight);
    p.fillRoundRect(card, kCard, p.dip(12));
    p.strokeRoundRect(card, kBorder, p.dip(12), 1);
    float tx = card.x + p.dip(16), ty = card.y + p.dip(16);
    p.drawText(Rect{tx, ty, column, p.dip(30)}, title, kLight, p.dip(22), true);
    p.drawText(Rect{tx, ty + p.dip(36), column, descriptionHeight}, description, kSecondary,
               p.dip(14), false, true);
    p.drawText(Rect{tx, ty + p.dip(36) + descriptionHeight + p.dip(10), column, p.dip(18)}, meta,
               kGrey, p.dip(13));

    // Placed from the right edge by the width of the whole group, so the like button moves left
    // when the delete button is shown beside it.
    Rect like{card.x + p.width - p.dip(16) - group, ty, likeW, p.dip(36)};
    p.drawButtonFrame(like, 0, false, true);
    float content = p.dip(22) + p.measureText(likes, p.dip(14));
    float cx = like.x + (likeW - content) / 2;
    p.drawGlyph(u'\uE8E1', Rect{cx, like.y, p.dip(16), like.height}, kLight, p.dip(15));
    p.drawText(Rect{cx + p.dip(22), like.y, content - p.dip(22) + p.dip(2), like.height}, likes,
               kLight, p.dip(14));
    p.addRegion(like, Action(ActionKind::LikePlaylist), regions::kLikePlaylist);
    if (owns) {
        Rect del{like.x + likeW + p.dip(12), ty, deleteW, p.dip(36)};
        p.fillRoundRect(del, p.hovered(del) ? kRaised : kCard, p.dip(8));
        p.strokeRoundRect(del, kErrorRed, p.dip(8), 1);
        p.drawTextCentered(del, "删除片单", kErrorRed, p.dip(14));
        p.addRegion(del, Action(ActionKind::DeletePlaylist), regions::kDeletePlaylist);
    }
    p.cursorY += cardHeight + p.dip(28);

    if (cards.empty()) {
        emptyNote(p, "片单里还没有影片");
    } else {
        paintMovieGrid(p, cards, false, nullptr, 0);
    }
    p.clipRegionsToView(first);
}

// ---- the page's load ----------------------------------------------------------------

namespace {

void onPlaylistInfoLoaded(AppState* state, int32_t generation, const ApiResponse& r) {
    AppState& s = *state;
    if (generation != s.page.pageGeneration) return;
    // The fallback has no further fallback: a failure here goes to handlePageResponse.
    if (!r.succeeded()) return handlePageResponse(s, generation, r);
    s.page.data1 = r.data;
    s.page.pageLoading = false;
    s.repaint();
}

void onPlaylistDetailLoaded(AppState* state, int32_t generation, const ApiResponse& r) {
    AppState& s = *state;
    // Must come before the fallback request as well: that request reads s.route.extra now, and
    // after a navigation the id would belong to another page. While the fallback is under way
    // pageLoading stays set.
    if (generation != s.page.pageGeneration) return;
    if (r.succeeded()) {
        s.page.data1 = r.data;
        s.page.pageLoading = false;
        s.repaint();
        return;
    }
    // The detail list failed: the playlist's own record is shown instead.
    apiRequest(
        "GET", "/playlists/" + std::to_string(s.route.extra), {}, {},
        [state, generation](ApiResponse reply) { onPlaylistInfoLoaded(state, generation, reply); });
}

}  // namespace

// Asks for the first 100 entries in one go; the painter draws no pager, so entries beyond them are
// not reached from this page.
void loadPlaylistDetail(AppState& s) {
    AppState* state = &s;
    int32_t g = s.page.pageGeneration;
    apiRequest("GET", "/playlists/" + std::to_string(s.route.extra) + "/detail",
               {{"page", "1"}, {"per_page", "100"}}, {},
               [state, g](ApiResponse r) { onPlaylistDetailLoaded(state, g, r); });
}

}  // namespace qv::pages
