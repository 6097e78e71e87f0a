// Sections: font | procedures | creating | what the window seam does
#include "native/windows/app/player/danmaku/danmaku_input_win.h"

#include "internal/winutil/handles.h"
#include "native/windows/app/player/danmaku/danmaku_input.h"
#include "native/windows/app/player/danmaku/danmaku_play.h"
#include "native/windows/app/player/player_objects.h"
#include "native/windows/app/player/player_window.h"
#include "native/windows/app/shell/base/base_objects.h"
#include "native/windows/app/shell/base/text_helpers.h"

namespace qv::player {

// ---- font ---------------------------------------------------------------------------------

// The player windows' edit font at the player's DPI, one of the set's
// graphics objects.
class EditControlFont {
  public:
    winutil::GdiObject<HFONT> font;
    // The DPI the cached font was made for; a different one makes editControlFont replace it.
    UINT dpi = 0;
};

namespace {

HWND hwnd(WindowHandle w) { return static_cast<HWND>(w); }

constexpr COLORREF kInputBackground = RGB(0x2C, 0x2C, 0x30);

}  // namespace

// The cache keeps ownership of the returned handle. Callers must not delete it, and should ask
// again after a DPI change instead of storing it.
HFONT editControlFont() {
    EditControlFont& f = graphicsObject<EditControlFont>();
    const PlayerState& ps = playerState();
    UINT dpi = ps.playerWindow != nullptr ? GetDpiForWindow(hwnd(ps.playerWindow)) : 96;
    // GetDpiForWindow returns 0 for an invalid window handle.
    if (dpi == 0) dpi = 96;
    // If creation failed, the cached font is empty, so the next call tries again.
    if (f.font && f.dpi == dpi) return f.font.get();
    const bool remade = static_cast<bool>(f.font);
    winutil::GdiObject<HFONT> font(
        CreateFontW(-MulDiv(13, static_cast<int>(dpi), 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                    DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                    DEFAULT_PITCH, L"Microsoft YaHei UI"));
    // The edits take the new font before the old one goes.
    if (remade) {
        for (WindowHandle edit : {ps.sideCommentEdit, ps.danmakuInput}) {
            if (edit != nullptr) {
                SendMessageW(hwnd(edit), WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
            }
        }
    }
    f.font = std::move(font);
    f.dpi = dpi;
    return f.font.get();
}

// ---- procedures -----------------------------------------------------------------------------

LRESULT CALLBACK danmakuInputProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // createDanmakuInput stored the edit control's original procedure here; messages not handled
    // below go on to it.
    auto standard = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case WM_KEYDOWN:
            if (wParam == VK_RETURN) {
                sendDanmakuFromInput();
                return 0;
            }
            if (wParam == VK_ESCAPE) {
                // Emptied before leaving, since a box that still holds text would stay on screen.
                SetWindowTextW(window, L"");
                leaveDanmakuInput();
                return 0;
            }
            break;
        // The character message arrives separately from the key press, so swallowing WM_KEYDOWN
        // alone is not enough. 10 is Ctrl+Enter, 13 Enter and 27 Escape.
        case WM_CHAR:
            // These insert nothing and would beep.
            if (wParam == 10 || wParam == 13 || wParam == 27) return 0;
            break;
        case WM_KILLFOCUS:
            if (HWND player = hwnd(playerState().playerWindow)) {
                // Posted, not sent, so the player window deals with it after the focus change has
                // finished.
                PostMessageW(player, WM_DANMAKU_INPUT_SYNC, 0, 0);
            }
            break;
        case WM_SETFOCUS:
            // The placement hides the host while the controls are hidden, so typing starts by
            // asking for them.
            showControls();
            break;
        default:
            break;
    }
    return standard != nullptr ? CallWindowProcW(standard, window, message, wParam, lParam)
                               : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK danmakuHostWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CTLCOLOREDIT: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, RGB(255, 255, 255));
            // Must match the brush returned below: this colour fills behind the characters, the
            // brush fills the rest of the edit.
            SetBkColor(dc, kInputBackground);
            // The class's brush, made at start-up with the input's colour.
            return static_cast<LRESULT>(GetClassLongPtrW(window, GCLP_HBRBACKGROUND));
        }
        case WM_MOUSEACTIVATE:
            return MA_ACTIVATE;
        case WM_ACTIVATE:
            // Hands the keyboard on to the edit whenever the host becomes active. It returns
            // without DefWindowProcW, which would set the focus to the host itself.
            if (LOWORD(wParam) != WA_INACTIVE) {
                if (HWND edit = hwnd(playerState().danmakuInput)) SetFocus(edit);
                return 0;
            }
            break;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// ---- creating --------------------------------------------------------------------------------

void createDanmakuInput(HWND playerWindow) {
    PlayerState& ps = playerState();
    // A repeated call is harmless: an existing host is kept.
    if (ps.danmakuHost != nullptr || playerWindow == nullptr) return;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // The player window is the popup's owner, so Windows keeps the host above it and destroys the
    // two together. The host starts hidden, and its 10 by 10 size is only provisional until
    // showDanmakuHost lays it out.
    HWND host =
        CreateWindowExW(WS_EX_TOOLWINDOW, kDanmakuHostClass, L"", WS_POPUP | WS_CLIPCHILDREN, 0, 0,
                        10, 10, playerWindow, nullptr, instance, nullptr);
    if (host == nullptr) return;
    HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 10,
                                10, host, nullptr, instance, nullptr);
    if (edit == nullptr) {
        // Nothing has been written to the player state yet, so it never names a host that has no
        // edit.
        DestroyWindow(host);
        return;
    }
    // The original procedure is saved before it is replaced. In the other order danmakuInputProc
    // would find itself in the user data and call itself without end.
    SetWindowLongPtrW(edit, GWLP_USERDATA, GetWindowLongPtrW(edit, GWLP_WNDPROC));
    SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(danmakuInputProc));
    SendMessageW(edit, EM_LIMITTEXT, kMaxDanmakuInputUnits, 0);
    ps.danmakuHost = host;
    ps.danmakuInput = edit;
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(editControlFont()), FALSE);
}

// ---- what the window seam does -----------------------------------------------------------------

std::string danmakuInputText() {
    HWND edit = hwnd(playerState().danmakuInput);
    return edit != nullptr ? windowTextUtf8(edit) : std::string();
}

void clearDanmakuInput() {
    if (HWND edit = hwnd(playerState().danmakuInput)) SetWindowTextW(edit, L"");
}

bool danmakuHostShown() {
    HWND host = hwnd(playerState().danmakuHost);
    return host != nullptr && IsWindowVisible(host);
}

// The box is in screen pixels, while the edit is placed in the host's client area. A box from
// (100, 500) to (400, 533) with editTop 3 and editHeight 27 gives a 300 by 33 host with the edit
// at (0, 3), 300 by 27.
void showDanmakuHost(const PixelBox& box, int32_t editTop, int32_t editHeight) {
    const PlayerState& ps = playerState();
    HWND host = hwnd(ps.danmakuHost);
    HWND edit = hwnd(ps.danmakuInput);
    if (host == nullptr || edit == nullptr) return;
    const int width = box.right - box.left;
    // Asked for on every showing, so a changed DPI is picked up here.
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(editControlFont()), FALSE);
    MoveWindow(edit, 0, editTop, width, editHeight, TRUE);
    // Shown without activation, because this also runs for plain moves, which must not pull the
    // keyboard away from another window.
    SetWindowPos(host, nullptr, box.left, box.top, width, box.bottom - box.top,
                 SWP_NOACTIVATE | SWP_NOZORDER | SWP_SHOWWINDOW);
}

void hideDanmakuHost() {
    // Hiding leaves the edit's text as it is.
    if (HWND host = hwnd(playerState().danmakuHost)) ShowWindow(host, SW_HIDE);
}

void focusDanmakuInput() {
    const PlayerState& ps = playerState();
    HWND host = hwnd(ps.danmakuHost);
    HWND edit = hwnd(ps.danmakuInput);
    if (host == nullptr || edit == nullptr) return;
    // Shown with activation: the host takes the keyboard as a window of its own.
    SetWindowPos(host, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    SetForegroundWindow(host);
    // WM_ACTIVATE already passes the focus on when the host becomes active; this call covers a
    // host that was active before.
    SetFocus(edit);
}

bool danmakuInputFocused() {
    HWND edit = hwnd(playerState().danmakuInput);
    // GetFocus knows only the calling thread's windows, so this must run on the thread that
    // created the edit.
    return edit != nullptr && GetFocus() == edit;
}

}  // namespace qv::player
