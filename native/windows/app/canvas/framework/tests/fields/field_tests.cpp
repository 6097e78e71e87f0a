// The named fields' rules over a fake control backend: where a field goes,
// when it hides, who gets the focus, what a key does, what a change checks.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <set>

#include "native/windows/app/canvas/framework/tests/support/page_env.h"
#include "native/windows/app/canvas/framework/text_fields.h"
#include "native/windows/app/shell/model/field_names.h"

namespace qv::canvastest {
namespace {

struct FakeControl {
    std::string name;
    bool password = false;
    bool digits = false;
    int32_t limit = 0;
    bool visible = false;
    char32_t passwordChar = 0;
    bool readOnly = false;
    std::string cue;
    PixelRect rect;
    std::string text;
    int moves = 0;
    bool selected = false;  // all text selected by the last focus
    bool destroyed = false;
};

class FakeBackend : public FieldBackend {
  public:
    std::deque<FakeControl> controls;
    FieldHandle main = &mainMarker;
    FieldHandle focused = nullptr;
    bool active = true;
    std::set<int32_t> held;
    int brushesMade = 0, brushesDeleted = 0;
    int mainInvalidations = 0;

    FakeControl& of(FieldHandle f) { return *static_cast<FakeControl*>(f); }

    FieldHandle mainWindow() override { return main; }
    FieldHandle create(const std::string& name, bool password, bool digits,
                       int32_t limit) override {
        FakeControl& c = controls.emplace_back();
        c.name = name;
        c.password = password;
        c.digits = digits;
        c.limit = limit;
        c.passwordChar = password ? U'*' : 0;  // the control's own character
        return &c;
    }
    void attach(TextField&) override {}
    void destroy(FieldHandle f) override { of(f).destroyed = true; }
    bool isVisible(FieldHandle f) override { return of(f).visible; }
    bool hasFocus(FieldHandle f) override { return focused == f; }
    char32_t passwordChar(FieldHandle f) override { return of(f).passwordChar; }
    void setPasswordChar(FieldHandle f, char32_t ch) override { of(f).passwordChar = ch; }
    bool isReadOnly(FieldHandle f) override { return of(f).readOnly; }
    void setReadOnly(FieldHandle f, bool r) override { of(f).readOnly = r; }
    void setCueBanner(FieldHandle f, const std::string& cue) override { of(f).cue = cue; }
    bool move(FieldHandle f, const PixelRect& r, bool show) override {
        of(f).rect = r;
        ++of(f).moves;
        if (show) of(f).visible = true;
        return true;
    }
    void hide(FieldHandle f) override { of(f).visible = false; }
    void focus(FieldHandle f, bool selectAll) override {
        focused = f;
        of(f).selected = selectAll;
    }
    void focusMainWindow() override { focused = main; }
    bool mainWindowActive() override { return active; }
    std::string text(FieldHandle f) override { return of(f).text; }
    void setText(FieldHandle f, const std::string& t) override { of(f).text = t; }
    void* makeBrush(uint32_t colorref) override {
        ++brushesMade;
        return reinterpret_cast<void*>(static_cast<uintptr_t>(colorref) + 1);
    }
    void deleteBrush(void*) override { ++brushesDeleted; }
    bool keyDown(int32_t vk) override { return held.count(vk) != 0; }
    void invalidateMainWindow() override { ++mainInvalidations; }

  private:
    static inline int mainMarker = 0;
};

struct FieldEnv : PageEnv {
    FakeBackend backend;
    std::vector<Action> actions;  // what the keys and notifications asked to run

    FieldEnv() {
        setFieldBackend(&backend);
        textFields().state = &state;
        setFieldTexts(&registryFieldTexts());
    }

    FakeControl* control(const std::string& name) {
        TextField* f = findField(name);
        return f ? &backend.of(f->window) : nullptr;
    }
    // One paint placing these fields in rows of 46 from y 200.
    void paintFields(const std::vector<std::pair<std::string, bool>>& fields) {
        repaint();
        beginFieldFrame();
        float y = 200;
        for (const auto& [name, password] : fields) {
            placeField(painter, Rect{400, y, 380, 36}, name, password, "提示", 0x0017110F);
            y += 46;
        }
        endFieldFrame();
    }
    void paintLogin() {
        state.modal = ModalKind::Login;
        if (state.loginMode == LoginMode::Login) {
            paintFields({{fields::kLoginUser, false}, {fields::kLoginPass, true}});
        } else {
            paintFields({{fields::kLoginUser, false},
                         {fields::kLoginEmail, false},
                         {fields::kLoginCode, false},
                         {fields::kLoginPass, true},
                         {fields::kLoginConfirm, true}});
        }
    }
    bool key(const std::string& field, int32_t vk, int64_t data = 0) {
        TextField* f = findField(field);
        FieldKeyResult r = handleFieldKey(f ? f->window : backend.main, vk, data);
        if (r.action.kind != ActionKind::None) actions.push_back(r.action);
        return r.handled;
    }
    void notify(const std::string& field, int32_t code) {
        Action a = validateLoginField(code, findField(field)->window);
        if (a.kind != ActionKind::None) actions.push_back(a);
    }
};

TEST(PlaceField, BoxControlCueAndBackground) {
    FieldEnv env;
    env.paintFields({{fields::kSearch, false}});
    FakeControl* c = env.control(fields::kSearch);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->visible);
    EXPECT_EQ(c->rect, (PixelRect{410, 209, 410 + 360, 209 + 20})) << "10 in, centred, 20 high";
    EXPECT_EQ(c->cue, "提示");
    EXPECT_EQ(env.backend.brushesMade, 1);
    EXPECT_EQ(findField(fields::kSearch)->backgroundColor, 0x0017110Fu);

    env.paintFields({{fields::kSearch, false}});
    EXPECT_EQ(c->moves, 1) << "the same place again: no move";

    env.repaint();
    beginFieldFrame();
    placeField(env.painter, Rect{400, 300, 200, 36}, fields::kSearch, false, "提示", 0x00302010);
    endFieldFrame();
    EXPECT_EQ(c->moves, 2);
    EXPECT_EQ(c->rect.top, 309);
    EXPECT_EQ(env.backend.brushesMade, 2) << "another colour: the brush is made again";
    EXPECT_EQ(env.backend.brushesDeleted, 1);
}

TEST(PlaceField, WhileCreationIsHeldAPaintPlacesOnlyTheFieldsThatExist) {
    FieldEnv env;
    createTextField(fields::kComment, false);
    textFields().creationHeld = true;
    env.paintFields({{fields::kSearch, false}, {fields::kComment, false}});
    EXPECT_EQ(findField(fields::kSearch), nullptr) << "no control made by this paint";
    EXPECT_EQ(env.backend.controls.size(), 1u);
    ASSERT_NE(env.control(fields::kComment), nullptr);
    EXPECT_TRUE(env.control(fields::kComment)->visible) << "one that exists is placed";

    textFields().creationHeld = false;
    env.paintFields({{fields::kSearch, false}, {fields::kComment, false}});
    ASSERT_NE(env.control(fields::kSearch), nullptr);
    EXPECT_TRUE(env.control(fields::kSearch)->visible);
    EXPECT_EQ(env.control(fields::kSearch)->cue, "提示");
}

// A field made when wanted: painted by the canvas until then, its control
// made at its place by the first want.
struct WantedFieldEnv : FieldEnv {
    static constexpr PixelRect kTarget{410, 209, 410 + 360, 209 + 20};

    WantedFieldEnv() { textFields().madeWhenWanted = {fields::kSearch}; }

    // The cue text the last paint drew itself; null when none.
    const DrawOp* drawnCue() const {
        for (const DrawOp* op : canvas.texts()) {
            if (op->text == "提示") return op;
        }
        return nullptr;
    }
};

TEST(WantedField, APaintDrawsTheCueWhereTheControlWouldShowIt) {
    WantedFieldEnv env;
    env.paintFields({{fields::kSearch, false}, {fields::kComment, false}});
    EXPECT_EQ(findField(fields::kSearch), nullptr) << "no control until wanted";
    ASSERT_NE(env.control(fields::kComment), nullptr) << "other fields are made when shown";
    EXPECT_EQ(env.backend.controls.size(), 1u);

    const DrawOp* cue = env.drawnCue();
    ASSERT_NE(cue, nullptr);
    EXPECT_EQ(cue->brush.color, rgb(0xA6A6A6));
    EXPECT_EQ(cue->size, 16);
    EXPECT_EQ(cue->rect.x, 408) << "the control's cue banner, measured under Wine";
    EXPECT_EQ(cue->rect.y, 208);

    env.paintFields({});
    EXPECT_TRUE(textFields().held.empty()) << "a paint without the box forgets it";
    EXPECT_EQ(env.drawnCue(), nullptr);
}

TEST(WantedField, TheFirstWantMakesTheControlAtItsPlace) {
    struct Case {
        const char* what;
        std::function<void(WantedFieldEnv&)> want;
        bool focused;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"a click in the box", [](WantedFieldEnv&) { EXPECT_TRUE(wantFieldAt(600, 230)); }, true,
         ""},
        {"a click in the box's margin", [](WantedFieldEnv&) { EXPECT_TRUE(wantFieldAt(401, 201)); },
         true, ""},
        {"Ctrl+F",
         [](WantedFieldEnv& env) {
             env.backend.held = {kVkControl};
             EXPECT_TRUE(env.key(fields::kSearch, kVkF));
         },
         true, ""},
        {"a focus by code", [](WantedFieldEnv&) { focusField(fields::kSearch); }, true, ""},
        {"a text set", [](WantedFieldEnv&) { setFieldText(fields::kSearch, "星际"); }, false,
         "星际"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WantedFieldEnv env;
        env.paintFields({{fields::kSearch, false}});
        ASSERT_EQ(findField(fields::kSearch), nullptr);
        c.want(env);
        FakeControl* made = env.control(fields::kSearch);
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->visible);
        EXPECT_EQ(made->rect, WantedFieldEnv::kTarget);
        EXPECT_EQ(made->cue, "提示");
        EXPECT_EQ(findField(fields::kSearch)->backgroundColor, 0x0017110Fu);
        EXPECT_EQ(env.backend.focused == findField(fields::kSearch)->window, c.focused);
        EXPECT_EQ(made->text, c.text);

        // Made once: the next paint places it and draws no cue of its own.
        env.paintFields({{fields::kSearch, false}});
        EXPECT_EQ(env.backend.controls.size(), 1u);
        EXPECT_EQ(made->moves, 1);
        EXPECT_EQ(env.drawnCue(), nullptr);
    }
}

TEST(WantedField, WhatDoesNotWantIt) {
    WantedFieldEnv env;
    env.paintFields({{fields::kSearch, false}});
    EXPECT_FALSE(wantFieldAt(399, 210)) << "left of the box";
    EXPECT_FALSE(wantFieldAt(600, 236)) << "below the box";
    setFieldText(fields::kSearch, "");
    env.backend.held = {kVkControl};
    EXPECT_FALSE(env.key(fields::kSearch, kVkLeft)) << "another key";
    EXPECT_EQ(findField(fields::kSearch), nullptr);
    EXPECT_TRUE(fieldText(fields::kSearch).empty());

    // A text set while no paint shows the box keeps it, hidden until one does.
    env.paintFields({});
    focusField(fields::kSearch);
    EXPECT_EQ(findField(fields::kSearch), nullptr) << "a focus of a box not shown makes nothing";
    setFieldText(fields::kSearch, "星际");
    ASSERT_NE(env.control(fields::kSearch), nullptr);
    EXPECT_FALSE(env.control(fields::kSearch)->visible);
    EXPECT_EQ(fieldText(fields::kSearch), "星际");
    env.paintFields({{fields::kSearch, false}});
    EXPECT_TRUE(env.control(fields::kSearch)->visible);
}

TEST(PlaceField, SizesAndTheLoginPasswordButton) {
    FieldEnv env;
    env.state.modal = ModalKind::Login;
    env.paintFields(
        {{fields::kLoginPass, true}, {fields::kOldPassword, true}, {fields::kLoginCode, false}});
    EXPECT_EQ(
        env.control(fields::kLoginPass)->rect.right - env.control(fields::kLoginPass)->rect.left,
        328);
    EXPECT_EQ(env.control(fields::kOldPassword)->rect.right -
                  env.control(fields::kOldPassword)->rect.left,
              360);
    EXPECT_TRUE(env.control(fields::kLoginCode)->digits);
    EXPECT_EQ(env.control(fields::kLoginCode)->limit, 6);
}

TEST(PlaceField, TooSmallOrCutByTheClipStaysHidden) {
    struct Case {
        const char* name;
        Rect box;
        bool clipEmpty;
        bool placed;
    };
    const Case cases[] = {
        {"19 px wide", Rect{400, 200, 19, 36}, false, false},
        {"15 px high", Rect{400, 200, 200, 15}, false, false},
        {"20 x 16", Rect{400, 200, 20, 16}, false, true},
        {"cut by the clip's top", Rect{400, 40, 200, 36}, false, false},
        {"cut by the clip's bottom", Rect{400, 690, 200, 36}, false, false},
        {"no clip to test against", Rect{400, 40, 200, 36}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FieldEnv env;
        env.canvas.clip = Rect{200, 56, 1000, 644};
        env.canvas.clipIsEmpty = c.clipEmpty;
        env.paintFields({{fields::kComment, false}});  // visible first
        env.repaint();
        env.canvas.clip = Rect{200, 56, 1000, 644};
        env.canvas.clipIsEmpty = c.clipEmpty;
        beginFieldFrame();
        placeField(env.painter, c.box, fields::kComment, false, "", 0);
        endFieldFrame();
        EXPECT_EQ(env.control(fields::kComment)->visible, c.placed);
    }
}

TEST(EndFieldFrame, HidesWhatThePaintDidNotPlaceAndTakesItsFocus) {
    FieldEnv env;
    env.paintFields({{fields::kSearch, false}, {fields::kComment, false}});
    env.backend.focused = findField(fields::kComment)->window;
    env.paintFields({{fields::kSearch, false}});
    EXPECT_TRUE(env.control(fields::kSearch)->visible);
    EXPECT_FALSE(env.control(fields::kComment)->visible);
    EXPECT_EQ(env.backend.focused, env.backend.main);
    EXPECT_EQ(fieldText("never_placed"), "");
}

TEST(LoginFocus, RememberedUserFocusesThePasswordOncePerMode) {
    FieldEnv env;
    setFieldText(fields::kLoginUser, "kai");  // made hidden, holding the name
    ASSERT_NE(env.control(fields::kLoginUser), nullptr);
    EXPECT_FALSE(env.control(fields::kLoginUser)->visible);
    EXPECT_EQ(fieldText(fields::kLoginUser), "kai");

    env.paintLogin();
    EXPECT_EQ(env.backend.focused, findField(fields::kLoginPass)->window);
    EXPECT_TRUE(env.control(fields::kLoginPass)->selected);

    env.backend.focused = findField(fields::kLoginUser)->window;  // the user moves on
    env.paintLogin();
    EXPECT_EQ(env.backend.focused, findField(fields::kLoginUser)->window) << "set once per opening";

    env.state.loginMode = LoginMode::Register;
    env.paintLogin();
    EXPECT_EQ(env.backend.focused, findField(fields::kLoginUser)->window);
    EXPECT_FALSE(env.control(fields::kLoginUser)->selected) << "the first field, text not selected";
    EXPECT_EQ(textFields().lastFocusedLoginMode, 1);

    env.state.modal = ModalKind::None;
    env.paintFields({});
    EXPECT_EQ(textFields().lastFocusedLoginMode, -1) << "closed: the next opening focuses again";
}

TEST(LoginFocus, AnotherActiveWindowKeepsItsFocusButTheOpeningCounts) {
    FieldEnv env;
    env.backend.active = false;
    env.paintLogin();
    EXPECT_EQ(env.backend.focused, nullptr);
    EXPECT_EQ(textFields().lastFocusedLoginMode, 0);
    env.backend.active = true;
    env.paintLogin();
    EXPECT_EQ(env.backend.focused, nullptr);
}

TEST(LoginFields, PasswordCharacterAndReadOnly) {
    FieldEnv env;
    env.state.loginMode = LoginMode::Register;
    env.paintLogin();
    EXPECT_EQ(env.control(fields::kLoginPass)->passwordChar, kPasswordBullet);
    env.state.passwordVisible = true;
    env.state.sendingCode = true;
    env.paintLogin();
    EXPECT_EQ(env.control(fields::kLoginPass)->passwordChar, 0u) << "shown as plain text";
    EXPECT_TRUE(env.control(fields::kLoginEmail)->readOnly);
    EXPECT_FALSE(env.control(fields::kLoginUser)->readOnly);
    env.state.submitting = true;
    env.paintLogin();
    EXPECT_TRUE(env.control(fields::kLoginUser)->readOnly);

    // Outside the login dialog the control keeps its own rules.
    env.state.modal = ModalKind::ChangePassword;
    env.paintFields({{fields::kOldPassword, true}});
    EXPECT_EQ(env.control(fields::kOldPassword)->passwordChar, U'*');
    EXPECT_FALSE(env.control(fields::kOldPassword)->readOnly);
}

TEST(LoginFields, FocusRingAroundTheFocusedField) {
    FieldEnv env;
    env.paintLogin();  // focuses login_user
    env.paintLogin();
    auto strokes = env.canvas.ofKind(DrawOp::Kind::StrokeRoundRect);
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0]->color, colors::kPink);
    EXPECT_EQ(strokes[0]->rect.y, 200);
}

TEST(Keys, TabCyclesTheLoginFields) {
    FieldEnv env;
    env.state.loginMode = LoginMode::Register;
    env.paintLogin();
    struct Case {
        const char* name;
        std::string from;
        bool shift;
        std::string to;
    };
    const Case cases[] = {
        {"forward", fields::kLoginUser, false, fields::kLoginEmail},
        {"last wraps to first", fields::kLoginConfirm, false, fields::kLoginUser},
        {"first wraps back to last", fields::kLoginUser, true, fields::kLoginConfirm},
        {"backward", fields::kLoginPass, true, fields::kLoginCode},
        {"from the main window", "", false, fields::kLoginUser},
        {"from the main window backward", "", true, fields::kLoginConfirm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env.backend.held.clear();
        if (c.shift) env.backend.held.insert(kVkShift);
        EXPECT_TRUE(env.key(c.from, kVkTab));
        EXPECT_EQ(env.backend.focused, findField(c.to)->window);
        EXPECT_TRUE(env.control(c.to)->selected);
    }
}

TEST(Frame, APasswordThatNoPaintShowsIsEmptied) {
    FieldEnv env;
    env.paintFields({{fields::kOldPassword, true}, {fields::kProfileNickname, false}});
    setFieldText(fields::kOldPassword, "secret");
    setFieldText(fields::kProfileNickname, "alice");
    env.paintFields({});  // the dialog closed
    EXPECT_EQ(fieldText(fields::kOldPassword), "") << "a closed dialog keeps no password";
    EXPECT_EQ(fieldText(fields::kProfileNickname), "alice")
        << "other texts stay for the next opening";
}

TEST(Keys, EnterSubmitsOnceWhenHeld) {
    FieldEnv env;
    env.paintLogin();
    EXPECT_TRUE(env.key(fields::kLoginPass, kVkReturn));
    EXPECT_TRUE(env.key(fields::kLoginPass, kVkReturn, kKeyRepeatBit));
    EXPECT_EQ(env.actions, (std::vector<Action>{Action(ActionKind::SubmitDialog)}));

    env.actions.clear();
    env.state.modal = ModalKind::MovieRequest;
    env.paintFields(
        {{fields::kRequestTitle, false}, {fields::kSearch, false}, {fields::kComment, false}});
    EXPECT_TRUE(env.key(fields::kRequestTitle, kVkReturn));
    EXPECT_TRUE(env.key(fields::kRequestTitle, kVkReturn, kKeyRepeatBit))
        << "taken, but no second submit";
    EXPECT_TRUE(env.key(fields::kSearch, kVkReturn));
    EXPECT_TRUE(env.key(fields::kComment, kVkReturn));
    EXPECT_EQ(env.actions,
              (std::vector<Action>{Action(ActionKind::SubmitDialog), Action(ActionKind::Search),
                                   Action(ActionKind::PostComment)}));

    env.paintFields({{fields::kSearch, false}});
    EXPECT_FALSE(env.key(fields::kComment, kVkReturn)) << "a field this paint did not place";
    EXPECT_FALSE(env.key("", kVkReturn)) << "Enter in the main window outside the login dialog";
}

TEST(Keys, EscapeClosesDialogsButNotAForcedUpdate) {
    FieldEnv env;
    env.state.env = parseJson(R"({"app_version":"1.0.6"})");
    env.state.update = parseJson(R"({"version":"2.0.0","must":1})");
    env.state.modal = ModalKind::Update;
    EXPECT_TRUE(env.key("", kVkEscape));
    EXPECT_EQ(env.state.modal, ModalKind::Update);
    EXPECT_EQ(env.backend.mainInvalidations, 1) << "repainted either way";

    env.state.update = parseJson(R"({"version":"2.0.0","must":0})");
    EXPECT_TRUE(env.key("", kVkEscape));
    EXPECT_EQ(env.state.modal, ModalKind::None);

    env.paintLogin();
    EXPECT_TRUE(env.key(fields::kLoginUser, kVkEscape));
    EXPECT_EQ(env.state.modal, ModalKind::None);

    env.paintLogin();
    env.state.submitting = true;
    EXPECT_TRUE(env.key(fields::kLoginUser, kVkEscape));
    EXPECT_EQ(env.state.modal, ModalKind::Login) << "a login being sent stays on screen";
    EXPECT_TRUE(env.actions.empty()) << "Esc closes through the state, no action";
}

TEST(Keys, HistoryKeysAndFind) {
    FieldEnv env;
    env.state.route = Route{PageKind::Search, "a", 0};
    env.state.backStack.push_back(Route{PageKind::Home, "", 0});
    env.backend.held.insert(kVkMenu);
    EXPECT_TRUE(env.key("", kVkLeft));
    EXPECT_EQ(env.actions, (std::vector<Action>{Action(ActionKind::Back)}));
    env.actions.clear();
    env.state.backStack.clear();
    EXPECT_TRUE(env.key("", kVkLeft)) << "taken with an empty back stack too";
    EXPECT_TRUE(env.key("", kVkRight)) << "and with an empty forward stack";
    EXPECT_TRUE(env.actions.empty()) << "nothing to go back or forward to";
    env.state.forwardStack.push_back(Route{PageKind::Home, "", 0});
    EXPECT_TRUE(env.key("", kVkRight));
    EXPECT_EQ(env.actions, (std::vector<Action>{Action(ActionKind::Forward)}));
    env.backend.held.clear();
    EXPECT_FALSE(env.key("", kVkLeft)) << "a plain arrow is the control's own";

    env.paintFields({{fields::kSearch, false}});
    env.backend.held.insert(kVkControl);
    EXPECT_TRUE(env.key("", kVkF));
    EXPECT_EQ(env.backend.focused, findField(fields::kSearch)->window);
    EXPECT_FALSE(env.control(fields::kSearch)->selected);
    env.paintFields({});
    env.backend.focused = nullptr;
    EXPECT_TRUE(env.key("", kVkF)) << "taken even with no search field shown";
    EXPECT_EQ(env.backend.focused, nullptr);
}

TEST(LiveChecks, TypingAnEmailEmptiesTheCode) {
    FieldEnv env;
    env.state.loginMode = LoginMode::Register;
    env.paintLogin();
    setFieldText(fields::kLoginCode, "123456");
    env.state.authError = "验证码错误";
    env.state.fieldErrors[fields::kLoginEmail] = "邮箱格式不正确";
    env.notify(fields::kLoginEmail, kEnChange);
    EXPECT_EQ(fieldText(fields::kLoginCode), "");
    EXPECT_EQ(env.state.authError, "");
    EXPECT_EQ(env.state.fieldErrors.count(fields::kLoginEmail), 0u);
}

TEST(LiveChecks, LeavingTheUserNameTwiceSendsOneCheck) {
    FieldEnv env;
    env.state.loginMode = LoginMode::Register;
    env.paintLogin();
    setFieldText(fields::kLoginUser, " neo ");
    env.notify(fields::kLoginUser, kEnKillFocus);
    env.notify(fields::kLoginUser, kEnKillFocus);
    env.settle();
    auto requests = env.core.callsOf("qv_request");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].args[0], "GET");
    EXPECT_EQ(requests[0].args[1], "/users/check-username");
    EXPECT_EQ(parseJson(requests[0].args[2]).member("username").asString(), "neo");
    int32_t first = env.state.usernameCheckGeneration;
    EXPECT_EQ(env.state.usernameCheck, UsernameCheckState::None)
        << "the reply (not a verdict) ended the check";

    // Typing again allows a new check; the old reply's generation is stale.
    env.state.usernameCheck = UsernameCheckState::Checking;
    env.notify(fields::kLoginUser, kEnChange);
    EXPECT_EQ(env.state.usernameCheck, UsernameCheckState::None);
    EXPECT_NE(env.state.usernameCheckGeneration, first);
    env.notify(fields::kLoginUser, kEnKillFocus);
    env.settle();
    EXPECT_EQ(env.core.callsOf("qv_request").size(), 2u);
}

TEST(LiveChecks, WhichFieldsEachModeLooksAt) {
    struct Case {
        const char* name;
        LoginMode mode;
        std::string field;
        bool submitting;
        bool looked;
    };
    const Case cases[] = {
        {"login mode, user", LoginMode::Login, fields::kLoginUser, false, true},
        {"login mode, e-mail", LoginMode::Login, fields::kLoginEmail, false, false},
        {"reset mode, user", LoginMode::Reset, fields::kLoginUser, false, false},
        {"reset mode, code", LoginMode::Reset, fields::kLoginCode, false, true},
        {"while submitting", LoginMode::Register, fields::kLoginEmail, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FieldEnv env;
        env.state.loginMode = LoginMode::Register;
        env.paintLogin();  // every login field exists
        env.state.loginMode = c.mode;
        env.state.submitting = c.submitting;
        env.state.authError = "旧错误";
        env.notify(c.field, kEnChange);
        EXPECT_EQ(env.state.authError.empty(), c.looked);
    }
}

TEST(LiveChecks, LeavingThePasswordRechecksTheConfirmation) {
    FieldEnv env;
    env.state.loginMode = LoginMode::Register;
    env.paintLogin();
    env.core.replies["qv_auth_field_error"] = "两次输入的密码不一致";
    setFieldText(fields::kLoginPass, "secret1");
    env.notify(fields::kLoginPass, kEnKillFocus);
    EXPECT_EQ(env.state.fieldErrors.count(fields::kLoginConfirm), 0u)
        << "no confirmation typed yet";
    setFieldText(fields::kLoginConfirm, "secret2");
    env.notify(fields::kLoginPass, kEnKillFocus);
    EXPECT_EQ(env.state.fieldErrors[fields::kLoginConfirm], "两次输入的密码不一致");
    env.notify(fields::kLoginPass, kEnChange);
    EXPECT_EQ(env.state.fieldErrors.count(fields::kLoginConfirm), 0u);
}

TEST(LiveChecks, SearchAndOtherFields) {
    FieldEnv env;
    env.paintFields({{fields::kSearch, false},
                     {fields::kComment, false},
                     {fields::kRequestYear, false},
                     {fields::kPlaylistTitle, false}});
    env.state.suggestionsOpen = true;
    int32_t generation = env.state.suggestionGeneration;
    env.notify(fields::kSearch, kEnKillFocus);
    EXPECT_FALSE(env.state.suggestionsOpen);
    EXPECT_EQ(env.state.suggestionGeneration, generation + 1);
    env.notify(fields::kSearch, kEnChange);
    EXPECT_EQ(env.actions, (std::vector<Action>{Action(ActionKind::Suggest, -1)}));

    int before = env.backend.mainInvalidations;
    env.notify(fields::kComment, kEnChange);
    env.notify(fields::kRequestYear, kEnChange);
    env.notify(fields::kPlaylistTitle, kEnChange);
    env.notify(fields::kComment, kEnKillFocus);
    EXPECT_EQ(env.backend.mainInvalidations, before + 2);
}

TEST(Registry, ReleaseDestroysControlsBeforeTheirBrushes) {
    FieldEnv env;
    env.paintFields({{fields::kSearch, false}, {fields::kComment, false}});
    FakeControl* search = env.control(fields::kSearch);
    releaseTextFields();
    EXPECT_TRUE(search->destroyed);
    EXPECT_EQ(env.backend.brushesDeleted, 2);
    EXPECT_EQ(findField(fields::kSearch), nullptr);
    setFieldText(fields::kComment, "x");
    EXPECT_EQ(findField(fields::kComment), nullptr) << "only the login names are made by a text";
}

}  // namespace
}  // namespace qv::canvastest
