// The side panel's two dialogs: rating ("为这部影片评分": ten stars, a
// comment, submit, cancel and delete) and add-to-playlist ("加入片单": the
// user's playlists, their rows scrolling inside the dialog's fixed height).
#pragma once

#include <cstdint>

#include "native/windows/app/canvas/toolkit/page_canvas.h"
#include "native/windows/app/player/side/side_paint.h"

namespace qv::player {

inline constexpr int32_t kRatingDialog = 1;
inline constexpr int32_t kPlaylistDialog = 2;

// The label under the stars for a shown value (clamped to 0..10).
const char* ratingLabel(int32_t value);

// The playlist dialog's list: the height it shows (DIP) and the height of
// all its rows (DIP; the rows scroll by the difference).
struct PlaylistListHeights {
    float shown = 60;
    float content = 0;
};
PlaylistListHeights playlistListHeights(bool loading, size_t playlists);
// The largest scroll of the rows in pixels at scale s, never below 0.
int32_t playlistScrollLimit(float s);

// Paints the open dialog over a panel of w x h pixels and records its regions.
void paintPlayerDialog(canvas::PageCanvas& c, canvas::CanvasClip& clip, float w, float h, float s);

// Sends the chosen stars and the comment; nothing while busy or without stars.
void submitRating();
// Closes the open dialog: the comment EDIT hidden, the keyboard to the
// player window, the panel repainted.
void closeSideDialog();

}  // namespace qv::player
