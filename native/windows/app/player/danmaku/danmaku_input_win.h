// The danmaku input's windows: the host popup (QuorvexDmHost) with its edit
// control, the two window procedures, and the player windows' edit font.
// Where the host goes is decided by danmaku_input.h.
#pragma once

#ifdef _WIN32

#include <windows.h>

#include <string>

#include "native/windows/app/player/player_state.h"

namespace qv::player {

inline constexpr wchar_t kDanmakuHostClass[] = L"QuorvexDmHost";

LRESULT CALLBACK danmakuHostWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK danmakuInputProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The hidden host owned by the player window, and its edit (100 characters
// at most), into PlayerState::danmakuHost and danmakuInput.
void createDanmakuInput(HWND playerWindow);

// "Microsoft YaHei UI", 13 DIP at the player window's DPI, made again (and
// set on the player's edit controls) when the DPI changed.
HFONT editControlFont();

// What PlayerWindowOps does with them.
std::string danmakuInputText();
void clearDanmakuInput();
bool danmakuHostShown();
void showDanmakuHost(const PixelBox& box, int32_t editTop, int32_t editHeight);
void hideDanmakuHost();
void focusDanmakuInput();
bool danmakuInputFocused();

}  // namespace qv::player

#endif  // _WIN32
