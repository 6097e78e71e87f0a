// Sections: rules | frame | rating dialog | playlist dialog | submit and close
#include "native/windows/app/player/side/side_dialogs.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "native/windows/app/player/player_state.h"
#include "native/windows/app/player/player_window.h"
#include "native/windows/app/player/side/side_actions.h"
#include "native/windows/app/player/side/side_window.h"
#include "native/windows/app/shell/base/json_value.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/request_layer.h"

namespace qv::player {

using canvas::PageBrush;
using canvas::Rect;

// ---- rules --------------------------------------------------------------------------------

const char* ratingLabel(int32_t value) {
    // Index 0 is the text for no star chosen, 1 to 10 are the scores, so 7 gives "不错". The clamp
    // keeps values outside that range within the table.
    static constexpr const char* kLabels[11] = {"请选择评分", "很差", "很差", "较差",
                                                "较差",       "一般", "一般", "不错",
                                                "不错",       "很好", "完美"};
    return kLabels[std::clamp(value, 0, 10)];
}

// Heights are in DIP, before scaling. The empty case must return before the formula, because
// playlists - 1 is unsigned and would wrap at 0. Five playlists need 264 and show in full; six
// need 318 and show 280.
PlaylistListHeights playlistListHeights(bool loading, size_t playlists) {
    if (loading) return {40, 40};
    if (playlists == 0) return {60, 60};
    const float content =
        static_cast<float>(playlists) * 48 + static_cast<float>(playlists - 1) * 6;
    return {std::min(content, 280.0f), content};
}

int32_t playlistScrollLimit(float s) {
    const PlayerState& ps = playerState();
    const PlaylistListHeights h = playlistListHeights(ps.playlistsLoading, ps.myPlaylists.size());
    // The limit is in whole pixels. Six playlists at scale 1.5 hide 38 DIP, so the limit is 57;
    // while loading, with no playlists or with a list that fits, it is 0.
    return static_cast<int32_t>(std::max(0.0f, std::trunc((h.content - h.shown) * s)));
}

// ---- frame --------------------------------------------------------------------------------

namespace {

struct DialogBox {
    float b = 0, c = 0, v = 0, height = 0;  // left, top, width, height in pixels
};

DialogBox paintFrame(canvas::PageCanvas& c, float w, float h, float heightDip, float s) {
    const Rect all{0, 0, w, h};
    c.fillRoundRect(all, PageBrush::solid(rgb(0x000000, 140)), 0);
    // Covers the panel with a region of the dialog's own, the dimmed margin included. The stars
    // and buttons overlap this region and are added after it.
    addSideHitRegion(all, SideGroup::DialogBody, 0, false);
    DialogBox d;
    // 380 DIP wide, or less in a narrow panel so that 12 DIP stay free on both sides: a panel of
    // 360 gives 336.
    d.v = std::max(0.0f, std::min(w - 24 * s, 380 * s));
    d.b = (w - d.v) / 2;
    d.height = heightDip * s;
    // Centred, but not higher than 12 DIP from the top. When the panel is too low for the dialog,
    // its lower end is cut off and the title stays visible.
    d.c = std::max(12 * s, (h - d.height) / 2);
    const Rect box{d.b, d.c, d.v, d.height};
    c.fillRoundRect(box, PageBrush::solid(side::kBackground), 12 * s);
    c.strokeRoundRect(box, side::kBorder, 12 * s, 1 * s);
    addSideHitRegion(box, SideGroup::DialogBody, 0, false);
    return d;
}

void dialogTitle(canvas::PageCanvas& c, const DialogBox& d, const char* title, float s) {
    c.drawText({d.b + 24 * s, d.c + 24 * s, std::max(0.0f, d.v - 48 * s), 24 * s}, title,
               PageBrush::solid(side::kText), 18 * s, 0, true, false);
}

// ---- rating dialog ------------------------------------------------------------------------

void paintRatingDialog(canvas::PageCanvas& c, float w, float h, float s) {
    PlayerState& ps = playerState();
    // The 30 extra DIP hold the line with the user's present rating, so this test must agree with
    // deletable below.
    const DialogBox d = paintFrame(c, w, h, ps.myRating > 0 ? 314 : 284, s);
    dialogTitle(c, d, "为这部影片评分", s);

    // A star under the pointer is previewed in the stars, the number and the label, while
    // ps.ratingStars keeps the chosen value. Submitting goes by that value, not by the preview.
    int32_t shown = ps.ratingStars;
    for (int32_t i = 1; i <= 10; ++i) {
        if (sideHovered(SideGroup::Star, i)) shown = i;
    }
    // Ten stars of 18 and nine gaps of 4 make 216 DIP; the step from star to star is therefore 22.
    const float row = 10 * 18 * s + 9 * 4 * s;
    const float x0 = d.b + (d.v - row) / 2;
    for (int32_t i = 1; i <= 10; ++i) {
        const float x = x0 + static_cast<float>(i - 1) * 22 * s;
        const Rect star{x, d.c + 62 * s, 18 * s, 22 * s};
        const bool filled = i <= shown;
        c.drawGlyph(filled ? u'\uE735' : u'\uE734', star, filled ? side::kAmber : rgb(0x4B5563),
                    17 * s);
        // The region reaches 2 DIP past the star on both sides, so neighbours meet without a gap
        // and the preview does not flicker off between two stars.
        addSideHitRegion({x - 2 * s, star.y, 22 * s, 22 * s}, SideGroup::Star, i, false);
    }
    c.drawText({d.b, d.c + 98 * s, d.v, 34 * s}, oneDecimal(shown), PageBrush::solid(side::kText),
               28 * s, 1, true, false);
    c.drawText({d.b, d.c + 142 * s, d.v, 18 * s}, ratingLabel(shown),
               PageBrush::solid(side::kMuted), 13 * s, 1, false, false);

    const Rect box{d.b + 24 * s, d.c + 174 * s, std::max(0.0f, d.v - 48 * s), 36 * s};
    c.fillRoundRect(box, PageBrush::solid(side::kBackground), 8 * s);
    c.strokeRoundRect(box, side::kBorder, 8 * s, 1 * s);
    // The typed text is not drawn here. The box's place is left in the player state at each paint,
    // and the text is read through the window operations.
    ps.commentBoxRect = {box.x, box.y, box.width, box.height};
    SideWindowOps& window = sideWindow();
    if (window.commentText().empty() && !window.commentFocused()) {
        c.drawText({box.x + 12 * s, box.y, std::max(0.0f, box.width - 24 * s), 36 * s},
                   "分享你对这部影片的看法…", PageBrush::solid(side::kHint), 13 * s, 0, false,
                   false);
    }

    const char* cancel = "取消";
    const char* submit = ps.ratingBusy ? "提交中..." : "提交评分";
    const char* remove = "删除评分";
    const bool deletable = ps.myRating > 0;
    // The buttons are centred as a group, so their widths are needed before the first is painted.
    // The labels must be the ones painted below, as "提交中..." and "提交评分" can differ in width.
    float total =
        playerButtonWidth(c, cancel, 36, s) + 10 * s + playerButtonWidth(c, submit, 36, s);
    if (deletable) total += 10 * s + playerButtonWidth(c, remove, 36, s);
    float x = d.b + (d.v - total) / 2;
    const float y = d.c + 224 * s;
    x += paintPlayerButton(c, x, y, cancel, PlayerButtonKind::Plain, 36, SideGroup::DialogCancel, 0,
                           true, s)
             .width +
         10 * s;
    // Enabled under the same two conditions that submitRating checks again.
    x += paintPlayerButton(c, x, y, submit, PlayerButtonKind::Primary, 36, SideGroup::SubmitRating,
                           0, !ps.ratingBusy && ps.ratingStars > 0, s)
             .width +
         10 * s;
    if (deletable) {
        paintPlayerButton(c, x, y, remove, PlayerButtonKind::Danger, 36, SideGroup::DeleteRating, 0,
                          !ps.ratingBusy, s);
        c.drawText({d.b, d.c + 274 * s, d.v, 16 * s}, "我的评分：" + std::to_string(ps.myRating),
                   PageBrush::solid(side::kAmber), 12 * s, 1, false, false);
    }
}

// ---- playlist dialog ----------------------------------------------------------------------

void paintPlaylistDialog(canvas::PageCanvas& c, canvas::CanvasClip& clip, float w, float h,
                         float s) {
    PlayerState& ps = playerState();
    const PlaylistListHeights heights =
        playlistListHeights(ps.playlistsLoading, ps.myPlaylists.size());
    const float n = heights.shown * s;
    // 152 is what surrounds the list: 88 above it, then 10 of gap, 30 for the cancel button and 24
    // of margin below.
    const DialogBox d = paintFrame(c, w, h, 152 + heights.shown, s);
    dialogTitle(c, d, "加入片单", s);
    const float inner = std::max(0.0f, d.v - 48 * s);
    c.drawText({d.b + 24 * s, d.c + 62 * s, inner, 16 * s}, "选择要收录这部影片的片单",
               PageBrush::solid(side::kMuted), 12 * s, 0, false, false);
    const float top = d.c + 88 * s;

    if (ps.playlistsLoading) {
        c.drawText({d.b + 24 * s, top, inner, 40 * s}, "加载中…", PageBrush::solid(side::kMuted),
                   12 * s, 1, false, false);
    } else if (!ps.myPlaylists.empty()) {
        // The offset is corrected at paint time, since a shorter list or another scale can leave
        // it past the end.
        ps.playlistScroll = std::clamp(ps.playlistScroll, 0, playlistScrollLimit(s));
        const Rect list{d.b + 24 * s, top, inner, n};
        // The clip must be undone after the loop, or the cancel button below the list would be cut
        // away. The continue inside stays within the loop and does not skip the restore.
        clip.clipTo(list);
        for (size_t j = 0; j < ps.myPlaylists.size(); ++j) {
            const float y =
                top + static_cast<float>(j) * 54 * s - static_cast<float>(ps.playlistScroll);
            // Only the rows that show are drawn, and only what shows is clickable.
            if (y + 48 * s <= top || y >= top + n) continue;
            const JsonValue& row = ps.myPlaylists[j];
            c.fillRoundRect({list.x, y, inner, 48 * s}, PageBrush::solid(side::kChip), 8 * s);
            // An id of 0 means that no playlist is being added, so it must not match a row. While
            // one is being added, the buttons of the other rows are disabled too.
            const bool adding =
                ps.addingPlaylistId != 0 && row.member("id").asInt() == ps.addingPlaylistId;
            const char* label = adding ? "加入中" : "加入";
            const float jw = playerButtonWidth(c, label, 28, s);
            c.drawText({d.b + 34 * s, y, std::max(0.0f, inner - jw - 30 * s), 48 * s},
                       row.firstPresent("title", "name").asString(), PageBrush::solid(side::kText),
                       13 * s, 0, true, false);
            // The region's index is the row's position in ps.myPlaylists, so it holds for the list
            // as it was painted.
            paintPlayerButton(c, list.x + inner - 10 * s - jw, y + 10 * s, label,
                              PlayerButtonKind::Primary, 28, SideGroup::AddToPlaylist,
                              static_cast<int32_t>(j), ps.addingPlaylistId == 0, s, &list);
        }
        clip.restore();
    } else {
        c.drawText({d.b + 24 * s, top, inner, 18 * s}, "还没有片单，先去创建一个吧",
                   PageBrush::solid(side::kMuted), 13 * s, 0, false, false);
        // The text and the button 28 DIP below it, 32 high, fill exactly the 60 that
        // playlistListHeights gives for an empty list.
        paintPlayerButton(c, d.b + 24 * s, top + 28 * s, "去创建片单", PlayerButtonKind::Primary,
                          32, SideGroup::CreatePlaylist, 0, true, s);
    }
    const char* cancel = "取消";
    const float cw = playerButtonWidth(c, cancel, 30, s);
    paintPlayerButton(c, d.b + d.v - 24 * s - cw, top + n + 10 * s, cancel, PlayerButtonKind::Plain,
                      30, SideGroup::DialogCancel, 0, true, s);
}

}  // namespace

void paintPlayerDialog(canvas::PageCanvas& c, canvas::CanvasClip& clip, float w, float h, float s) {
    switch (playerState().sideDialog) {
        case kRatingDialog:
            paintRatingDialog(c, w, h, s);
            break;
        case kPlaylistDialog:
            paintPlaylistDialog(c, clip, w, h, s);
            break;
        // Any other value, such as the 0 that closeSideDialog sets, paints no dialog.
        default:
            break;
    }
}

// ---- submit and close ---------------------------------------------------------------------

void submitRating() {
    PlayerState& ps = playerState();
    // A second click while a request is running, or one without a chosen star, sends nothing. The
    // flag is set before the request goes out, so the repaint already shows the busy label.
    if (ps.ratingBusy || ps.ratingStars == 0) return;
    const AppState& app = AppState::instance();
    ps.ratingBusy = true;
    JsonValue body = makeJsonObject();
    setJsonMember(body, "comment", makeJsonString(sideWindow().commentText()));
    setJsonMember(body, "rating", makeJsonInteger(ps.ratingStars));
    setJsonMember(body, "vod_id", makeJsonInteger(app.playingVodId));
    // The ids are copied now and travel with the reply. Reading them when the reply arrives would
    // give the video and dialog current by then, not those the rating was sent for.
    const int32_t vodId = app.playingVodId;
    const int32_t generation = ps.sideDialogGeneration;
    apiRequest("POST", "/ratings", {}, body.toJson(),
               [vodId, generation](ApiResponse r) { onRatingSubmitted(vodId, generation, r); });
    invalidateSidePanel();
}

// A running request is not cancelled here; its reply still arrives with the ids it was sent with.
// Clearing ratingBusy keeps the next dialog from opening with its submit button blocked.
void closeSideDialog() {
    PlayerState& ps = playerState();
    ps.sideDialog = 0;
    ps.ratingBusy = false;
    SideWindowOps& window = sideWindow();
    // The comment box is a matter of the window, not of the painted dialog, so it has to be hidden
    // explicitly; then the keyboard focus goes back to the player.
    window.hideComment();
    window.focusPlayer();
    invalidateSidePanel();
}

}  // namespace qv::player
