// The named edit fields' rules over FieldBackend.
//
//   registry   textFields, findField, createTextField, releaseTextFields
//   frame      beginFieldFrame, placeField, endFieldFrame
//   text       fieldText, setFieldText, focusField
//   keys       handleFieldKey
//   checks     validateLoginField
#include "native/windows/app/canvas/framework/text_fields.h"

#include <algorithm>
#include <cmath>

#include "native/windows/app/canvas/framework/framework_objects.h"
#include "native/windows/app/canvas/framework/page_painter.h"
#include "native/windows/app/shell/base/text_helpers.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/field_names.h"
#include "native/windows/app/shell/model/login_dialog.h"
#include "native/windows/app/shell/model/request_layer.h"

namespace qv::canvas {

namespace {

bool isLoginField(std::string_view name) { return name.starts_with("login_"); }

AppState& fieldState() {
    TextFieldRegistry& reg = textFields();
    return reg.state ? *reg.state : AppState::instance();
}

FieldBackend* backend() { return textFields().backend; }

}  // namespace

// ---- registry ---------------------------------------------------------------------

TextFieldRegistry& textFields() { return frameworkObjects().fields; }

void setFieldBackend(FieldBackend* b) { textFields().backend = b; }

TextField* findField(std::string_view name) {
    for (TextField& f : textFields().fields) {
        if (f.name == name) return &f;
    }
    return nullptr;
}

TextField* findFieldByWindow(FieldHandle window) {
    if (!window) return nullptr;
    for (TextField& f : textFields().fields) {
        if (f.window == window) return &f;
    }
    return nullptr;
}

TextField* createTextField(const std::string& name, bool password) {
    if (TextField* existing = findField(name)) return existing;
    FieldBackend* b = backend();
    if (!b || !b->mainWindow()) return nullptr;
    bool digits = name == fields::kLoginCode;
    FieldHandle w = b->create(name, password, digits, digits ? 6 : 0);
    if (!w) return nullptr;
    TextField& f = textFields().fields.emplace_back();
    f.name = name;
    f.window = w;
    f.password = password;
    b->attach(f);
    return &f;
}

void releaseTextFields() {
    TextFieldRegistry& reg = textFields();
    // The control goes before its brush and its record: it may still be
    // painted with the one and its procedure reads the other.
    for (TextField& f : reg.fields) {
        if (!reg.backend) break;
        reg.backend->destroy(f.window);
        if (f.background) reg.backend->deleteBrush(f.background);
        f.background = nullptr;
    }
    reg.fields.clear();
    reg.loginTabOrder.clear();
    reg.held.clear();
    reg.lastFocusedLoginMode = -1;
}

// ---- frame ------------------------------------------------------------------------

void beginFieldFrame() {
    TextFieldRegistry& reg = textFields();
    reg.loginTabOrder.clear();
    reg.held.clear();
    for (TextField& f : reg.fields) f.used = false;
}

namespace {

// The cue text of a field without a control, drawn where and as the EDIT
// control draws its cue banner (measured against the control under Wine):
// grey ink, the fields' 16 px font, from the control's top-left corner.
constexpr Color kHeldCueColor = rgb(0xA6A6A6);
constexpr float kHeldCueSize = 16;
constexpr float kHeldCueDx = -2;
constexpr float kHeldCueDy = -1;

PixelRect controlRect(PagePainter& painter, const Rect& r, bool password, bool login) {
    // Login password fields leave room for the dialog's show-password button.
    float inner = (password && login) ? painter.dip(52) : painter.dip(20);
    int32_t w = std::max(10, static_cast<int32_t>(r.width - inner));
    auto h = static_cast<int32_t>(painter.dip(20));
    auto x = static_cast<int32_t>(r.x + painter.dip(10));
    auto y = static_cast<int32_t>(r.y + (r.height - painter.dip(18)) / 2);
    return PixelRect{x, y, x + w, y + h};
}

PixelRect outerPixels(const Rect& r) {
    return PixelRect{static_cast<int32_t>(std::floor(r.x)), static_cast<int32_t>(std::floor(r.y)),
                     static_cast<int32_t>(std::ceil(r.x + r.width)),
                     static_cast<int32_t>(std::ceil(r.y + r.height))};
}

void holdField(PagePainter& painter, const Rect& r, const std::string& name, bool password,
               std::string_view placeholder, uint32_t colorref) {
    HeldField held;
    held.name = name;
    held.password = password;
    held.box = outerPixels(r);
    held.target = controlRect(painter, r, password, isLoginField(name));
    held.placeholder = std::string(placeholder);
    held.colorref = colorref;
    if (!placeholder.empty()) {
        const PixelRect& t = held.target;
        painter.drawText(
            Rect{static_cast<float>(t.left) + kHeldCueDx, static_cast<float>(t.top) + kHeldCueDy,
                 static_cast<float>(t.right - t.left), static_cast<float>(t.bottom - t.top)},
            placeholder, kHeldCueColor, kHeldCueSize);
    }
    std::vector<HeldField>& list = textFields().held;
    std::erase_if(list, [&](const HeldField& h) { return h.name == name; });
    list.push_back(std::move(held));
}

// Gives an existing control its place for this paint: colours, cue banner,
// position, shown.
void putField(FieldBackend& b, TextField& f, const PixelRect& target, std::string_view placeholder,
              uint32_t colorref) {
    if (f.background && f.backgroundColor != colorref) {
        b.deleteBrush(f.background);
        f.background = nullptr;
    }
    if (!f.background) f.background = b.makeBrush(colorref);
    f.backgroundColor = colorref;

    if (f.placeholder != placeholder) {
        f.placeholder = std::string(placeholder);
        b.setCueBanner(f.window, f.placeholder);
    }

    bool moved;
    if (!b.isVisible(f.window)) {
        moved = b.move(f.window, target, true);
    } else if (f.placed && f.placedRect == target) {
        return;
    } else {
        moved = b.move(f.window, target, false);
    }
    if (moved) {
        f.placedRect = target;
        f.placed = true;
    }
}

}  // namespace

bool madeWhenWanted(std::string_view name) {
    const std::vector<std::string>& names = textFields().madeWhenWanted;
    return std::find(names.begin(), names.end(), name) != names.end();
}

TextField* wantField(const std::string& name) {
    TextFieldRegistry& reg = textFields();
    if (TextField* existing = findField(name)) return existing;
    auto it = std::find_if(reg.held.begin(), reg.held.end(),
                           [&](const HeldField& h) { return h.name == name; });
    bool password = it != reg.held.end() && it->password;
    TextField* f = createTextField(name, password);
    if (!f || it == reg.held.end()) return f;
    HeldField held = std::move(*it);
    reg.held.erase(it);
    f->used = true;
    putField(*reg.backend, *f, held.target, held.placeholder, held.colorref);
    return f;
}

bool wantFieldAt(int32_t x, int32_t y) {
    TextFieldRegistry& reg = textFields();
    for (const HeldField& h : reg.held) {
        if (x < h.box.left || x >= h.box.right || y < h.box.top || y >= h.box.bottom) continue;
        std::string name = h.name;
        TextField* f = wantField(name);
        if (!f) return false;
        // Empty until now: the caret goes to the start, as a click there puts it.
        reg.backend->focus(f->window, false);
        return true;
    }
    return false;
}

void placeField(PagePainter& painter, const Rect& r, const std::string& name, bool password,
                std::string_view placeholder, uint32_t colorref) {
    FieldBackend* b = backend();
    if (!b || !b->mainWindow() || r.width < 20 || r.height < 16) return;
    // A box cut by the clip stays hidden rather than cover the header.
    if (!painter.canvas->clipEmpty()) {
        Rect clip = painter.canvas->clipBounds();
        if (r.y < clip.y || r.y + r.height > clip.y + clip.height) return;
    }
    TextField* f = findField(name);
    if (!f && !textFields().creationHeld && !madeWhenWanted(name)) {
        f = createTextField(name, password);
    }
    if (!f) {
        holdField(painter, r, name, password, placeholder, colorref);
        return;
    }
    f->used = true;
    AppState& state = *painter.app;

    if (isLoginField(name)) {
        textFields().loginTabOrder.push_back(f->window);
        if (f->password) {
            char32_t want = state.passwordVisible ? 0 : kPasswordBullet;
            if (b->passwordChar(f->window) != want) b->setPasswordChar(f->window, want);
        }
        bool readOnly = state.submitting || (name == fields::kLoginEmail && state.sendingCode);
        if (b->isReadOnly(f->window) != readOnly) b->setReadOnly(f->window, readOnly);
        if (b->hasFocus(f->window)) {
            painter.strokeRoundRect(r, colors::kPink, painter.dip(8), painter.scale);
        }
    }

    putField(*b, *f, controlRect(painter, r, f->password, isLoginField(name)), placeholder,
             colorref);
}

void endFieldFrame() {
    TextFieldRegistry& reg = textFields();
    FieldBackend* b = reg.backend;
    if (!b) return;
    for (TextField& f : reg.fields) {
        if (f.used) continue;
        // A password no paint shows belongs to a dialog that closed: it is
        // not kept for the next opening.
        if (f.password && !b->text(f.window).empty()) b->setText(f.window, "");
        if (!b->isVisible(f.window)) continue;
        if (b->hasFocus(f.window)) b->focusMainWindow();
        b->hide(f.window);
    }
    if (reg.loginTabOrder.empty()) {
        reg.lastFocusedLoginMode = -1;
        return;
    }
    auto m = static_cast<int32_t>(fieldState().loginMode);
    if (m < 0 || m == reg.lastFocusedLoginMode) return;
    if (b->mainWindowActive()) {
        if (m == 0 && !fieldText(fields::kLoginUser).empty()) {
            focusField(fields::kLoginPass);
        } else {
            b->focus(reg.loginTabOrder.front(), false);
        }
    }
    // Also when another window was active: the focus is set once per opening.
    reg.lastFocusedLoginMode = m;
}

// ---- text and focus ------------------------------------------------------------------

std::string fieldText(std::string_view name) {
    TextField* f = findField(name);
    if (!f || !backend()) return {};
    return backend()->text(f->window);
}

void setFieldText(const std::string& name, const std::string& utf8) {
    FieldBackend* b = backend();
    if (!b) return;
    if (b->mainWindow() && !utf8.empty() &&
        (name == fields::kLoginUser || name == fields::kLoginEmail)) {
        createTextField(name, false);
    }
    if (b->mainWindow() && !utf8.empty() && madeWhenWanted(name)) wantField(name);
    for (TextField& f : textFields().fields) {
        if (f.name == name) b->setText(f.window, utf8);
    }
}

void focusField(std::string_view name) {
    FieldBackend* b = backend();
    if (!b) return;
    TextFieldRegistry& reg = textFields();
    if (std::any_of(reg.held.begin(), reg.held.end(),
                    [&](const HeldField& h) { return h.name == name; })) {
        wantField(std::string(name));
    }
    for (TextField& f : textFields().fields) {
        if (f.name == name && b->isVisible(f.window)) {
            b->focus(f.window, true);
            return;
        }
    }
}

// ---- keys ---------------------------------------------------------------------------

namespace {

FieldHandle tabTarget(const std::vector<FieldHandle>& order, FieldHandle from, bool backwards) {
    auto it = std::find(order.begin(), order.end(), from);
    if (it == order.end()) return backwards ? order.back() : order.front();
    auto i = static_cast<size_t>(it - order.begin());
    size_t n = order.size();
    return order[backwards ? (i + n - 1) % n : (i + 1) % n];
}

}  // namespace

FieldKeyResult handleFieldKey(FieldHandle window, int32_t key, int64_t keyData) {
    FieldBackend* b = backend();
    if (!b) return {};
    AppState& state = fieldState();
    TextFieldRegistry& reg = textFields();
    bool repeat = (keyData & kKeyRepeatBit) != 0;

    if (state.modal == ModalKind::Login) {
        if (key == kVkTab) {
            if (reg.loginTabOrder.empty()) return FieldKeyResult{true, {}};
            b->focus(tabTarget(reg.loginTabOrder, window, b->keyDown(kVkShift)), true);
            return FieldKeyResult{true, {}};
        }
        if (key == kVkReturn) {
            if (repeat) return FieldKeyResult{true, {}};
            return FieldKeyResult{true, Action(ActionKind::SubmitDialog)};
        }
        if (key == kVkEscape) {
            state.closeModal();
            b->invalidateMainWindow();
            return FieldKeyResult{true, {}};
        }
    } else if (key == kVkEscape) {
        if (!(state.modal == ModalKind::Update && state.updateRequired())) state.closeModal();
        b->invalidateMainWindow();
        return FieldKeyResult{true, {}};
    }

    bool alt = b->keyDown(kVkMenu);
    if (alt && key == kVkLeft) {
        if (state.backStack.empty()) return FieldKeyResult{true, {}};
        return FieldKeyResult{true, Action(ActionKind::Back)};
    }
    if (alt && key == kVkRight) {
        if (state.forwardStack.empty()) return FieldKeyResult{true, {}};
        return FieldKeyResult{true, Action(ActionKind::Forward)};
    }
    if (key == kVkF && b->keyDown(kVkControl)) {
        // A search box the page shows without its control yet gets it now.
        if (std::any_of(reg.held.begin(), reg.held.end(),
                        [](const HeldField& h) { return h.name == fields::kSearch; })) {
            wantField(std::string(fields::kSearch));
        }
        for (TextField& f : reg.fields) {
            if (f.name == fields::kSearch && b->isVisible(f.window)) b->focus(f.window, false);
        }
        return FieldKeyResult{true, {}};
    }
    if (key == kVkReturn && window != b->mainWindow()) {
        TextField* f = findFieldByWindow(window);
        if (!f || !f->used) return {};
        // A held Enter submits once: repeats would send the form again.
        if (repeat) return FieldKeyResult{true, {}};
        if (f->name == fields::kSearch) return FieldKeyResult{true, Action(ActionKind::Search)};
        if (f->name == fields::kComment)
            return FieldKeyResult{true, Action(ActionKind::PostComment)};
        return FieldKeyResult{true, Action(ActionKind::SubmitDialog)};
    }
    return {};
}

// ---- live checks ---------------------------------------------------------------------

namespace {

void checkUsername(AppState& state, const std::string& text) {
    state.usernameCheck = UsernameCheckState::Checking;
    int32_t generation = ++state.usernameCheckGeneration;
    AppState* target = &state;
    apiRequest("GET", "/users/check-username", ApiParams{{"username", trimCopy(text)}}, "",
               [target, generation](ApiResponse response) {
                   onUsernameChecked(*target, response, generation);
               });
}

void loginFieldChanged(FieldBackend& b, AppState& state, int32_t code, const std::string& name) {
    if (state.modal != ModalKind::Login || state.submitting) return;
    if (state.loginMode == LoginMode::Reset && name == fields::kLoginUser) return;
    if (state.loginMode == LoginMode::Login && name != fields::kLoginUser &&
        name != fields::kLoginPass)
        return;

    if (code == kEnKillFocus) {
        std::string text = fieldText(name);
        if (text.empty()) return;
        state.fieldErrors[name] = state.loginFieldError(name);
        if (name == fields::kLoginPass) {
            if (state.loginMode != LoginMode::Login && !fieldText(fields::kLoginConfirm).empty()) {
                state.fieldErrors[fields::kLoginConfirm] =
                    state.loginFieldError(fields::kLoginConfirm);
            }
        } else if (name == fields::kLoginUser && state.loginMode == LoginMode::Register) {
            if (state.fieldErrors[fields::kLoginUser].empty() &&
                state.usernameCheck == UsernameCheckState::None) {
                checkUsername(state, text);
            }
        }
        b.invalidateMainWindow();
        return;
    }
    // A change.
    state.authError.clear();
    state.fieldErrors.erase(name);
    if (name == fields::kLoginUser) {
        // A reply still on its way belongs to the old text.
        ++state.usernameCheckGeneration;
        state.usernameCheck = UsernameCheckState::None;
    } else if (name == fields::kLoginEmail) {
        if (!fieldText(fields::kLoginCode).empty()) setFieldText(fields::kLoginCode, "");
    } else if (name == fields::kLoginPass) {
        state.fieldErrors.erase(fields::kLoginConfirm);
    }
    b.invalidateMainWindow();
}

}  // namespace

Action validateLoginField(int32_t code, FieldHandle control) {
    if (code != kEnKillFocus && code != kEnChange) return {};
    FieldBackend* b = backend();
    TextField* f = findFieldByWindow(control);
    if (!b || !f) return {};
    AppState& state = fieldState();
    // Copied: clearing login_code below may re-enter through its own change.
    std::string name = f->name;

    if (isLoginField(name)) {
        loginFieldChanged(*b, state, code, name);
    } else if (name == fields::kSearch) {
        if (code == kEnKillFocus) {
            if (state.suggestionsOpen) {
                ++state.suggestionGeneration;
                state.suggestionsOpen = false;
                b->invalidateMainWindow();
            }
        } else {
            return Action(ActionKind::Suggest, -1);
        }
    } else if (code == kEnChange && (name == fields::kComment || name.starts_with("req_"))) {
        b->invalidateMainWindow();
    }
    return {};
}

// ---- the field texts of the state's operations ---------------------------------------

namespace {

class RegistryFieldTexts final : public FieldTexts {
  public:
    std::string text(std::string_view name) override { return fieldText(name); }
    void setText(const std::string& name, const std::string& utf8) override {
        setFieldText(name, utf8);
    }
    void focus(std::string_view name) override { focusField(name); }
    std::vector<std::string> names() override {
        std::vector<std::string> out;
        for (const TextField& f : textFields().fields) out.push_back(f.name);
        return out;
    }
};

}  // namespace

FieldTexts& registryFieldTexts() {
    static RegistryFieldTexts texts;
    return texts;
}

}  // namespace qv::canvas
