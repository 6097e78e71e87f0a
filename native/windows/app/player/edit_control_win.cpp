/*
 * Makes and caches one GDI font sized for the player window's DPI, and chains a window procedure
 * in front of an EDIT control's own. The cache is shared state: when the DPI changes, both edits
 * are switched to the new font before the old one goes. A subclassed control carries its original
 * procedure in its user data, where callEditBase finds it.
 */
#include "native/windows/app/player/edit_control_win.h"

#include "native/windows/app/player/player_objects.h"
#include "native/windows/app/shell/base/base_objects.h"

namespace qv::player {

HFONT editControlFont() {
    EditControlFont& cache = graphicsObject<EditControlFont>();
    const PlayerState& ps = playerState();
    HWND player = static_cast<HWND>(ps.playerWindow);
    UINT dpi = player != nullptr ? GetDpiForWindow(player) : 96;
    if (dpi == 0) dpi = 96;
    if (cache.font && cache.dpi == dpi) return cache.font.get();
    // The negative height asks for character height, not cell height: at 120 DPI, 13 * 120 / 96
    // gives -16.
    winutil::GdiObject<HFONT> made(
        CreateFontW(-MulDiv(13, static_cast<int>(dpi), 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                    DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                    DEFAULT_PITCH, L"Microsoft YaHei UI"));
    // The cache keeps its old DPI here, so the next call tries again; before any success this
    // returns null.
    if (!made) return cache.font.get();
    const bool remade = static_cast<bool>(cache.font);
    if (remade) {
        // The controls take the new font before the old one is deleted.
        for (WindowHandle edit : {ps.sideCommentEdit, ps.danmakuInput}) {
            if (edit != nullptr) {
                SendMessageW(static_cast<HWND>(edit), WM_SETFONT,
                             reinterpret_cast<WPARAM>(made.get()), TRUE);
            }
        }
    }
    cache.font = std::move(made);
    cache.dpi = dpi;
    return cache.font.get();
}

void subclassEdit(HWND edit, WNDPROC procedure) {
    // Saved before the swap, so the new procedure's first message already finds its base. A second
    // call with the same procedure would save that procedure as its own base and recurse.
    SetWindowLongPtrW(edit, GWLP_USERDATA, GetWindowLongPtrW(edit, GWLP_WNDPROC));
    SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
}

LRESULT callEditBase(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    auto base = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(edit, GWLP_USERDATA));
    return base != nullptr ? CallWindowProcW(base, edit, message, wParam, lParam)
                           : DefWindowProcW(edit, message, wParam, lParam);
}

bool isEditKeyChar(WPARAM character) {
    return character == '\n' || character == '\r' || character == 0x1B;
}

}  // namespace qv::player
