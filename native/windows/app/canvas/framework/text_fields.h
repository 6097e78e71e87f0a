// Named edit fields: real native edit controls laid over the painted pages
// and dialogs (the header's search box, the detail page's comment box, the
// dialogs' inputs), kept in a registry by name.
//
// Every paint places each field it draws at its painted box (placeField,
// between beginFieldFrame and endFieldFrame); a field no paint placed is
// hidden at the end of that paint. Other code reads and writes a field's
// text by name, in UTF-8. The registry also owns the keyboard rules of the
// fields and the main window (Tab order of the login dialog, Enter, Esc,
// Alt+Left/Right, Ctrl+F) and the live checks of the login form.
//
// The rules are plain C++ over FieldBackend; text_fields_win.h has the EDIT
// control backend, the fields' window procedure and the colours the main
// window hands to WM_CTLCOLOREDIT. Tests install a fake backend.
//
// Sections: backend | records and registry | frame | text and focus | keys |
// live checks
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "native/windows/app/canvas/toolkit/action.h"
#include "native/windows/app/canvas/toolkit/geometry.h"
#include "native/windows/app/canvas/toolkit/hit_regions.h"
#include "native/windows/app/shell/base/platform.h"
#include "native/windows/app/shell/model/field_texts.h"

namespace qv {
class AppState;
}

namespace qv::canvas {

class PagePainter;

// ---- backend ----------------------------------------------------------------------

// A control as the rules see it (an HWND on Windows).
using FieldHandle = void*;

inline constexpr char32_t kPasswordBullet = 0x25CF;         // ●
inline constexpr uint32_t kInitialFieldColor = 0x00231A16;  // COLORREF

struct TextField;

class FieldBackend {
  public:
    virtual ~FieldBackend() = default;
    // The main window, parent of every field; null while there is none.
    virtual FieldHandle mainWindow() = 0;
    // A hidden control at (0, 0), 10 x 10, with an empty text; null on failure.
    virtual FieldHandle create(const std::string& name, bool password, bool digitsOnly,
                               int32_t textLimit) = 0;
    // Called once the control's record exists (it never moves from then on).
    virtual void attach(TextField& record) = 0;
    // Destroys the control; its record is forgotten next.
    virtual void destroy(FieldHandle f) = 0;
    virtual bool isVisible(FieldHandle f) = 0;
    virtual bool hasFocus(FieldHandle f) = 0;
    virtual char32_t passwordChar(FieldHandle f) = 0;  // 0: none
    virtual void setPasswordChar(FieldHandle f, char32_t ch) = 0;
    virtual bool isReadOnly(FieldHandle f) = 0;
    virtual void setReadOnly(FieldHandle f, bool readOnly) = 0;
    // The grey hint shown while empty, also while focused.
    virtual void setCueBanner(FieldHandle f, const std::string& utf8) = 0;
    // Moves and sizes the control, showing it (no activation, no z-order
    // change) when show is set. False when the move failed.
    virtual bool move(FieldHandle f, const PixelRect& r, bool show) = 0;
    virtual void hide(FieldHandle f) = 0;
    virtual void focus(FieldHandle f, bool selectAll) = 0;
    virtual void focusMainWindow() = 0;
    virtual bool mainWindowActive() = 0;
    virtual std::string text(FieldHandle f) = 0;
    virtual void setText(FieldHandle f, const std::string& utf8) = 0;
    // A solid brush of a COLORREF, and its release.
    virtual void* makeBrush(uint32_t colorref) = 0;
    virtual void deleteBrush(void* brush) = 0;
    // Whether a key (a virtual-key code) is held down now.
    virtual bool keyDown(int32_t virtualKey) = 0;
    virtual void invalidateMainWindow() = 0;
};

// ---- records and registry ------------------------------------------------------------

struct TextField {
    std::string name;
    FieldHandle window = nullptr;
    bool password = false;       // created as a password field
    bool used = false;           // placed by the current paint
    PixelRect placedRect;        // last position given to the control
    bool placed = false;         // placedRect holds a position
    std::string placeholder;     // the cue banner last set
    void* background = nullptr;  // solid brush, none at first
    uint32_t backgroundColor = kInitialFieldColor;
    void* previousProc = nullptr;  // the control's procedure before ours (Windows)
};

// A field the last paint placed whose control is not made yet: the paint drew
// its cue text itself, and the control is made where it would stand once the
// field is wanted (wantField).
struct HeldField {
    std::string name;
    bool password = false;
    PixelRect box;     // the painted box, window pixels: a click in it wants the field
    PixelRect target;  // where the control goes
    std::string placeholder;
    uint32_t colorref = kInitialFieldColor;
};

struct TextFieldRegistry {
    // Records in creation order; a deque never moves them, so a control can
    // keep a pointer to its record.
    std::deque<TextField> fields;
    // The login dialog's controls in the order the current paint placed them.
    std::vector<FieldHandle> loginTabOrder;
    // The login mode whose initial focus was last set; -1 when the dialog
    // placed no field in the last paint.
    int32_t lastFocusedLoginMode = -1;
    FieldBackend* backend = nullptr;
    // The state the rules read; AppState::instance() when null.
    AppState* state = nullptr;
    // While set, a paint places only the fields that exist and makes none:
    // start-up's first frame, whose fields are made right after it.
    bool creationHeld = false;
    // The fields of the last paint that have no control yet.
    std::vector<HeldField> held;
    // Fields whose control is made only when first wanted; start-up names the
    // header's search box, whose control would load the common controls'
    // library on every start.
    std::vector<std::string> madeWhenWanted;
};

TextFieldRegistry& textFields();
// Installs the backend the fields live in (null: none, fields do nothing).
void setFieldBackend(FieldBackend* backend);
// The first record of that name, or of that control; null when none.
TextField* findField(std::string_view name);
TextField* findFieldByWindow(FieldHandle window);

// The record of that name, made when missing (the password flag then
// applies; login_code takes digits only, at most 6). Null without a backend
// or when the control cannot be made.
TextField* createTextField(const std::string& name, bool password);

// Whether a field's control waits until the field is first wanted (a click in
// its box, a focus, a text set in it) rather than being made when a paint
// shows it (TextFieldRegistry::madeWhenWanted).
bool madeWhenWanted(std::string_view name);

// The record of a field, its control made when missing; a field the last
// paint placed without a control is put at its place and shown. Null without
// a backend or when the control cannot be made.
TextField* wantField(const std::string& name);

// A click at window pixels (x, y): when it is in the box of a field the last
// paint placed without a control, the control is made there and gets the
// focus. True when the click was taken so.
bool wantFieldAt(int32_t x, int32_t y);

// Releases the fields' brushes and forgets every record; the controls
// themselves go with the main window. Called when it is destroyed.
void releaseTextFields();

// ---- frame -----------------------------------------------------------------------

// Before a paint draws anything: no field placed yet, empty Tab order.
void beginFieldFrame();
// Gives the field its place for this paint over the box r (window pixels);
// colour is the control's background as a COLORREF.
void placeField(PagePainter& painter, const Rect& r, const std::string& name, bool password,
                std::string_view placeholder, uint32_t colorref);
// After a paint: hides the fields it did not place and gives the login
// dialog its initial focus once per opening and per mode change.
void endFieldFrame();

// ---- text and focus ----------------------------------------------------------------

std::string fieldText(std::string_view name);
void setFieldText(const std::string& name, const std::string& utf8);
// The first visible field of that name gets the focus, all its text selected.
void focusField(std::string_view name);

// ---- keys ------------------------------------------------------------------------

inline constexpr int32_t kVkTab = 0x09;
inline constexpr int32_t kVkReturn = 0x0D;
inline constexpr int32_t kVkShift = 0x10;
inline constexpr int32_t kVkControl = 0x11;
inline constexpr int32_t kVkMenu = 0x12;  // Alt
inline constexpr int32_t kVkEscape = 0x1B;
inline constexpr int32_t kVkLeft = 0x25;
inline constexpr int32_t kVkRight = 0x27;
inline constexpr int32_t kVkF = 0x46;
// Bit 30 of a key message's lParam: the key was already down (auto-repeat).
inline constexpr int64_t kKeyRepeatBit = int64_t{1} << 30;

// What a key did: whether one of the rules took it, and the action the
// caller runs for it (kind None: nothing to run).
struct FieldKeyResult {
    bool handled = false;
    Action action;
};

// A key pressed in a field, or in the main window (window is then the main
// window).
FieldKeyResult handleFieldKey(FieldHandle window, int32_t virtualKey, int64_t keyData);

// ---- live checks -------------------------------------------------------------------

inline constexpr int32_t kEnKillFocus = 0x200;
inline constexpr int32_t kEnChange = 0x300;

// An edit notification from a field (WM_COMMAND of the main window); returns
// the action the caller runs for it (kind None: nothing to run).
Action validateLoginField(int32_t notification, FieldHandle control);

// ---- the field texts of the state's operations ---------------------------------------

// The registry as the state's field texts (shell/model/field_texts.h);
// start-up installs it with setFieldTexts.
FieldTexts& registryFieldTexts();

}  // namespace qv::canvas
