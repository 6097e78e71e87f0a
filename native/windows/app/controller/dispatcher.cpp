// The one entry of every action: the guards that run before any kind, the
// handler table indexed by ActionKind, and the kinds small enough to live
// here (menus, the settings draft, login toggles, the player bar, updates).
//
//   guards and table    handleAction, handlerTable
//   shared helpers      passLoginGate, leadingInteger
//   small kinds         Logout ... DismissDialog
#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "native/windows/app/controller/controller.h"
#include "native/windows/app/controller/fields.h"
#include "native/windows/app/controller/handlers.h"
#include "native/windows/app/player/playback.h"
#include "native/windows/app/shell/base/link_opener.h"
#include "native/windows/app/shell/model/field_names.h"
#include "native/windows/app/shell/model/request_layer.h"
#include "native/windows/app/shell/base/workers.h"

namespace qv::controller {

// ---- shared helpers ----------------------------------------------------------------

bool passLoginGate(AppState& s) {
    if (s.isLoggedIn()) return true;
    s.showLoginDialog();
    return false;
}

int32_t leadingInteger(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > kLimit) value = kLimit;  // saturate, never wrap
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// ---- small kinds --------------------------------------------------------------------

void onShowLogin(AppState& s, const Action&) { s.showLoginDialog(); }

namespace {

void logoutTask(AppState* state) {
    takeCoreString(coreApi().qv_logout());
    std::string authText = takeCoreString(coreApi().qv_auth());
    postToUi([state, authText] {
        AppState& s = *state;
        // Forgets everything of the user who left (adoptAuth).
        bool changed = s.adoptAuth(parseJson(authText));
        s.showToast(ToastKind::Neutral, "已退出登录");
        if (pageNeedsLogin(s.route.page)) {
            s.restoreRoute(Route{});
        } else if (changed) {
            reloadForAccount(s);
        }
        s.repaint();
    });
}

}  // namespace

void onLogout(AppState& s, const Action&) {
    s.userMenuOpen = false;
    AppState* state = &s;
    runAsync([state] { logoutTask(state); });
}

void onToggleUserMenu(AppState& s, const Action&) {
    s.userMenuOpen = !s.userMenuOpen;
    s.suggestionsOpen = false;
    s.repaint();
}

void onCloseDialog(AppState& s, const Action&) {
    s.closeModal();
    s.repaint();
}

void onToggleOption(AppState& s, const Action& a) {
    UiState& p = s.page;
    if (a.text == "hardware_decode") {
        p.draftHardwareDecode = !p.draftHardwareDecode;
    } else if (a.text == "auto_play_next") {
        p.draftAutoPlayNext = !p.draftAutoPlayNext;
    } else if (a.text == "resume_playback") {
        p.draftResumePlayback = !p.draftResumePlayback;
    } else if (a.text == "danmaku_enabled") {
        p.draftDanmakuEnabled = !p.draftDanmakuEnabled;
    } else if (a.text == "public") {
        p.playlistPublic = !p.playlistPublic;
    }
    s.repaint();
}

void onSetDefaultQuality(AppState& s, const Action& a) {
    s.page.draftDefaultQuality = a.text;
    s.repaint();
}

void onSetDanmakuFontSize(AppState& s, const Action& a) {
    s.page.draftDanmakuFontSize = a.arg1;
    s.repaint();
}

void onSetDanmakuOpacity(AppState& s, const Action& a) {
    if (s.route.page != PageKind::Settings || s.modal != ModalKind::None) return;
    if (a.arg1 == s.page.draftDanmakuOpacity) return;
    s.page.draftDanmakuOpacity = std::clamp(a.arg1, 20, 100);
    s.repaint();
}

void onSaveSettings(AppState& s, const Action&) {
    // One save of the page at a time: a second click while the first runs
    // would race it for the last word.
    if (s.formBusy) return;
    AppState* state = &s;
    s.storeSettings([state] {
        const JsonValue& volume = state->settings.member("volume");
        applyPlayerVolume(*state, volume.isNull() ? 80 : std::clamp(volume.asInt(), 0, 100));
        applyDanmakuSettings(*state);
    });
}

void onSetLoginMode(AppState& s, const Action& a) {
    if (s.submitting || s.sendingCode) return;
    if (a.arg1 < 0 || a.arg1 > 2) return;
    s.setLoginMode(static_cast<LoginMode>(a.arg1));
}

void onTogglePasswordVisible(AppState& s, const Action&) {
    if (!s.submitting) s.passwordVisible = !s.passwordVisible;
    s.repaint();
}

void onToggleRememberMe(AppState& s, const Action&) {
    if (!s.submitting) s.rememberLogin = !s.rememberLogin;
    s.repaint();
}

void onSendEmailCode(AppState& s, const Action&) { s.sendEmailCode(); }

void onMiniTogglePause(AppState& s, const Action&) {
    togglePause(s);
    syncPlaybackState(s);
    s.repaint();
}

void onMiniShowPlayer(AppState& s, const Action&) { showPlayerWindow(s); }

void onMiniClosePlayer(AppState& s, const Action&) { closePlayer(s); }

void onChangePassword(AppState& s, const Action&) {
    s.openDialog(ModalKind::ChangePassword);
    // Never a password of an earlier opening, however that one was closed.
    for (const char* name : {fields::kOldPassword, fields::kNewPassword, fields::kNewPasswordAgain})
        setFieldText(name, "");
    s.repaint();
}

void onCheckUpdate(AppState& s, const Action&) { s.startBootstrap(!s.updateRequired()); }

void onStartUpdate(AppState& s, const Action&) {
    if (s.bootstrapRunning || !s.updateAvailable()) return;
    if (s.updateHasPackage()) {
        s.updateInstalling = true;
        s.updateStatus = JsonValue();
        coreApi().qv_update_start(s.update.toJson().c_str());
        s.repaint();
        return;
    }
    if (!openLink(s.update.member("downlink").asString())) {
        s.showErrorToast("无法打开下载链接，请检查默认浏览器");
        return;
    }
    if (!s.updateRequired()) s.modal = ModalKind::None;
    s.repaint();
}

void onDismissDialog(AppState& s, const Action&) {
    s.modal = ModalKind::None;
    s.repaint();
}

// ---- the table ----------------------------------------------------------------------

namespace {

using Table = std::array<ActionHandler, canvas::kActionKindLimit>;

// Made from the one list of kinds: every kind has its handler, unassigned numbers none.
constexpr Table buildTable() {
    Table t{};
#define QV_ACTION_TABLE_ENTRY(name, number) t[number] = on##name;
    QV_ACTION_KINDS(QV_ACTION_TABLE_ENTRY)
#undef QV_ACTION_TABLE_ENTRY
    return t;
}

constexpr Table kHandlers = buildTable();

}  // namespace

void handleAction(AppState& s, const Action& action) {
    // A copy: the region list the action came from is replaced by the next
    // paint, and a handler may repaint.
    const Action a = action;
    if (s.updateInstalling) return;
    bool updateKind = a.kind == ActionKind::CheckUpdate || a.kind == ActionKind::StartUpdate;
    if (s.updateRequired() && !updateKind) return;
    if (!canvas::isAssignedAction(a.kind)) return;
    kHandlers[static_cast<size_t>(a.kind)](s, a);
}

}  // namespace qv::controller
