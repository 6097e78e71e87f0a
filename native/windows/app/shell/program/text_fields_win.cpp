// The EDIT control backend of the named fields and their window procedure.
#include "native/windows/app/shell/program/text_fields_win.h"

#include <commctrl.h>

#include "internal/winutil/handles.h"
#include "internal/winutil/wide.h"
#include "native/windows/app/canvas/framework/page_painter.h"
#include "native/windows/app/canvas/framework/text_fields.h"
#include "native/windows/app/controller/actions.h"
#include "native/windows/app/shell/base/text_helpers.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/program/program_objects.h"

namespace qv::canvas {

namespace {

HWND hwndOf(FieldHandle f) { return static_cast<HWND>(f); }

}  // namespace

// Carries out the field registry's requests on real EDIT controls. It owns neither the parent
// window nor the font, and both may be null until they are set. Focus calls and key state belong
// to the calling thread, so it must be used on the window's thread.
class EditControlBackend final : public FieldBackend {
  public:
    HWND owner = nullptr;
    HFONT font = nullptr;
    FocusTrace focusTrace = nullptr;

    FieldHandle mainWindow() override { return owner; }

    // Returns null without a parent window or when Windows refuses the control. The control starts
    // hidden at a nominal 10 by 10, and move gives it its place and shows it.
    FieldHandle create(const std::string&, bool password, bool digitsOnly,
                       int32_t textLimit) override {
        if (!owner) return nullptr;
        DWORD style = WS_CHILD | ES_AUTOHSCROLL;
        if (password) style |= ES_PASSWORD;
        if (digitsOnly) style |= ES_NUMBER;
        HWND w = CreateWindowExW(0, L"EDIT", L"", style, 0, 0, 10, 10, owner, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        // A limit of zero or less leaves the control's own default in force.
        if (w && textLimit > 0) SendMessageW(w, EM_SETLIMITTEXT, static_cast<WPARAM>(textLimit), 0);
        return w;
    }

    // Puts textFieldProc in front of the control's own procedure. The control keeps the plain
    // address of the record, so the record must not move or go away while the control lives.
    void attach(TextField& record) override {
        HWND w = hwndOf(record.window);
        // Stored before the procedure is swapped, because textFieldProc looks the record up on
        // every message.
        SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&record));
        record.previousProc = reinterpret_cast<void*>(
            SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&textFieldProc)));
        // Sent only once previousProc is known. Before that textFieldProc would pass it to
        // DefWindowProcW and the EDIT control would never get its font.
        if (font) SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }

    void destroy(FieldHandle f) override {
        // A control may already be gone, since Windows destroys child windows together with their
        // parent.
        if (IsWindow(hwndOf(f))) DestroyWindow(hwndOf(f));
    }

    bool isVisible(FieldHandle f) override { return IsWindowVisible(hwndOf(f)) != FALSE; }
    bool hasFocus(FieldHandle f) override { return GetFocus() == hwndOf(f); }

    // Zero means that the text is shown as typed.
    char32_t passwordChar(FieldHandle f) override {
        return static_cast<char32_t>(SendMessageW(hwndOf(f), EM_GETPASSWORDCHAR, 0, 0));
    }
    void setPasswordChar(FieldHandle f, char32_t ch) override {
        SendMessageW(hwndOf(f), EM_SETPASSWORDCHAR, static_cast<WPARAM>(ch), 0);
        InvalidateRect(hwndOf(f), nullptr, TRUE);
    }

    bool isReadOnly(FieldHandle f) override {
        return (GetWindowLongPtrW(hwndOf(f), GWL_STYLE) & ES_READONLY) != 0;
    }
    void setReadOnly(FieldHandle f, bool readOnly) override {
        SendMessageW(hwndOf(f), EM_SETREADONLY, readOnly ? TRUE : FALSE, 0);
    }

    void setCueBanner(FieldHandle f, const std::string& utf8) override {
        std::wstring w = winutil::toWide(utf8);
        // TRUE: the hint stays while the control has the focus.
        SendMessageW(hwndOf(f), EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(w.c_str()));
        // A shown control keeps drawing the old hint until it repaints.
        InvalidateRect(hwndOf(f), nullptr, TRUE);
    }

    // Turns the edges into a position and a size, keeping the stacking order and the activation.
    // With show false the visibility stays as it is; hiding is left to hide.
    bool move(FieldHandle f, const PixelRect& r, bool show) override {
        UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : 0);
        return SetWindowPos(hwndOf(f), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                            flags) != FALSE;
    }
    void hide(FieldHandle f) override { ShowWindow(hwndOf(f), SW_HIDE); }

    // SetFocus sends the focus messages before it returns, so textFieldProc has already told the
    // trace. The range 0 to -1 selects the whole text.
    void focus(FieldHandle f, bool selectAll) override {
        SetFocus(hwndOf(f));
        if (selectAll) SendMessageW(hwndOf(f), EM_SETSEL, 0, -1);
    }
    void focusMainWindow() override {
        if (owner) SetFocus(owner);
    }
    // Still true while one of the fields has the keyboard focus, because the active window is the
    // top-level one.
    bool mainWindowActive() override { return owner && GetActiveWindow() == owner; }

    std::string text(FieldHandle f) override { return windowTextUtf8(f); }
    void setText(FieldHandle f, const std::string& utf8) override {
        // Text that is not valid UTF-8 empties the field.
        std::wstring w = isValidUtf8(utf8) ? winutil::toWide(utf8) : std::wstring();
        SetWindowTextW(hwndOf(f), w.c_str());
    }

    // Makes a new brush on each call, which the caller must hand back through deleteBrush.
    void* makeBrush(uint32_t colorref) override { return CreateSolidBrush(colorref); }
    // The registry holds the brush between the two calls; its release goes
    // through the one owner of GDI objects.
    void deleteBrush(void* brush) override {
        winutil::GdiObject<HBRUSH>(static_cast<HBRUSH>(brush)).reset();
    }

    // The high bit marks a held key and makes the result negative.
    bool keyDown(int32_t virtualKey) override { return GetKeyState(virtualKey) < 0; }
    void invalidateMainWindow() override {
        if (owner) InvalidateRect(owner, nullptr, FALSE);
    }
};

namespace {

EditControlBackend& editBackend() { return madeOnFirstUse(programObjects().fieldBackend); }

}  // namespace

// The action runs before this returns, whether or not the key counts as handled. The two results
// are independent.
bool runFieldKey(FieldHandle window, int32_t virtualKey, int64_t keyData) {
    FieldKeyResult result = handleFieldKey(window, virtualKey, keyData);
    runFieldAction(result.action);
    return result.handled;
}

void runFieldAction(const Action& action) {
    if (action.kind != ActionKind::None) handleAction(action);
}

// The parent is set before the backend is installed, so the registry never meets a backend without
// it unless mainWindow itself is null.
void setFieldOwner(HWND mainWindow) {
    editBackend().owner = mainWindow;
    setFieldBackend(&editBackend());
    setFieldTexts(&registryFieldTexts());
}

void setFocusTrace(FocusTrace trace) { editBackend().focusTrace = trace; }

// Fields that exist get the font here and later ones in attach, so the font may be set before or
// after fields are made. A null font only affects later fields.
void setFieldFont(HFONT font) {
    editBackend().font = font;
    if (!font) return;
    for (TextField& f : textFields().fields) {
        SendMessageW(hwndOf(f.window), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
}

// Handles what the rules take and passes everything else to the EDIT control's own procedure.
// Without a record, messages go to DefWindowProcW.
LRESULT CALLBACK textFieldProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* record = reinterpret_cast<TextField*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    auto previous = record ? reinterpret_cast<WNDPROC>(record->previousProc) : nullptr;
    switch (message) {
        case WM_KEYDOWN:
            // Zero ends the message here, so the control does not also act on a key the rules
            // took.
            if (runFieldKey(window, static_cast<int32_t>(wParam), static_cast<int64_t>(lParam)))
                return 0;
            break;
        case WM_SYSKEYDOWN:
            // Alt+Left and Alt+Right come as system keys; the history keys
            // would never reach the rules otherwise.
            if ((wParam == VK_LEFT || wParam == VK_RIGHT) &&
                runFieldKey(window, static_cast<int32_t>(wParam), static_cast<int64_t>(lParam))) {
                return 0;
            }
            break;
        // Characters arrive as messages of their own, so stopping the key press would not stop
        // them: 9 is Tab, 13 Enter and 10 Ctrl+Enter.
        case WM_CHAR:
            // Neither a beep nor a tab or line break in a one-line field.
            if (wParam == 9 || wParam == 10 || wParam == 13) return 0;
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            if (record && editBackend().focusTrace) {
                editBackend().focusTrace(record->name, message == WM_SETFOCUS);
            }
            // The login dialog draws its focus ring around the focused field.
            if (record && record->name.starts_with("login_") && editBackend().owner) {
                InvalidateRect(editBackend().owner, nullptr, FALSE);
            }
            // Goes on to the control, which needs the focus messages for its caret.
            break;
        default:
            break;
    }
    // The stored procedure may be a special handle rather than a plain address, so it must be
    // called through CallWindowProcW.
    if (previous) return CallWindowProcW(previous, window, message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

HBRUSH fieldColors(HWND control, HDC dc) {
    TextField* f = findFieldByWindow(control);
    if (!f || !f->background) return nullptr;
    // A COLORREF is laid out as blue, green, red, so EE E8 E6 here is the colour #E6E8EE.
    SetTextColor(dc, 0x00EEE8E6);
    SetBkColor(dc, f->backgroundColor);
    // The brush stays the field's, and the background colour set above fills in behind the
    // letters.
    return static_cast<HBRUSH>(f->background);
}

}  // namespace qv::canvas
