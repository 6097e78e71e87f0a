// What a click on a painted thing does: an ActionKind and its arguments.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace qv::canvas {

// Every kind the controller runs, with its number: the one list the enum,
// isAssignedAction and the controller's handler table (one handler named
// on<Kind> per kind) are made from. Numbers are shared by every painter and
// the controller and are never renumbered or reused.
// clang-format off
#define QV_ACTION_KINDS(X) \
    X(NavItem, 1) \
    X(Back, 2) \
    X(Forward, 3) \
    X(Search, 4) \
    X(Suggest, 5) \
    X(ClearSearch, 6) \
    X(ShowLogin, 7) \
    X(Logout, 8) \
    X(ToggleUserMenu, 9) \
    X(CloseDialog, 10) \
    X(OpenVideo, 11) \
    X(Retry, 12) \
    X(Page, 13) \
    X(Filter, 14) \
    X(ToggleFilterRow, 15) \
    X(OpenUrl, 16) \
    X(PlayEpisode, 17) \
    X(Play, 18) \
    X(ToggleFavorite, 19) \
    X(Vote, 20) \
    X(Rate, 21) \
    X(PostComment, 22) \
    X(SelectLine, 23) \
    X(ToggleDescription, 24) \
    X(PlaylistsTab, 25) \
    X(OpenPlaylist, 26) \
    X(NewPlaylist, 27) \
    X(LikePlaylist, 28) \
    X(DeletePlaylist, 29) \
    X(RequestsStatus, 30) \
    X(RequestsSort, 31) \
    X(ToggleMyRequests, 32) \
    X(NewRequest, 33) \
    X(BoostRequest, 34) \
    X(EditRequest, 35) \
    X(DeleteRequest, 36) \
    X(SetBoostCoins, 37) \
    X(DeleteHistory, 38) \
    X(ToggleOption, 39) \
    X(SetDefaultQuality, 40) \
    X(SetDanmakuFontSize, 41) \
    X(SetDanmakuOpacity, 42) \
    X(SaveSettings, 43) \
    X(ResetSettings, 44) \
    X(OpenAbout, 45) \
    X(SelectAmount, 46) \
    X(SelectPayMethod, 47) \
    X(Pay, 48) \
    X(QueryPayment, 49) \
    X(SelectVipPlan, 50) \
    /* 51 is not assigned */ \
    X(OpenRecharge, 52) \
    X(SubmitDialog, 53) \
    X(CancelDialog, 54) \
    X(SetLoginMode, 55) \
    X(TogglePasswordVisible, 56) \
    X(ToggleRememberMe, 57) \
    X(SendEmailCode, 58) \
    X(MiniTogglePause, 59) \
    X(MiniShowPlayer, 60) \
    X(MiniClosePlayer, 61) \
    X(EditProfile, 62) \
    X(ChangePassword, 63) \
    X(ScrollStrip, 64) \
    X(CheckUpdate, 65) \
    X(StartUpdate, 66) \
    X(DismissDialog, 67) \
    X(VoteComment, 68) \
    X(ReverseEpisodes, 69)
// clang-format on

enum class ActionKind : int32_t {
    None = 0,  // a region that only swallows clicks
#define QV_ACTION_KIND_ENUMERATOR(name, number) name = number,
    QV_ACTION_KINDS(QV_ACTION_KIND_ENUMERATOR)
#undef QV_ACTION_KIND_ENUMERATOR
};

// One past the highest number of the list.
inline constexpr int32_t kActionKindLimit = [] {
    int32_t limit = 1;
#define QV_ACTION_KIND_LIMIT(name, number) limit = number >= limit ? number + 1 : limit;
    QV_ACTION_KINDS(QV_ACTION_KIND_LIMIT)
#undef QV_ACTION_KIND_LIMIT
    return limit;
}();

// The kinds the controller runs; everything else is ignored. A number used
// twice in the list is a duplicate case here and does not compile.
constexpr bool isAssignedAction(ActionKind kind) {
    switch (kind) {
#define QV_ACTION_KIND_CASE(name, number) case ActionKind::name:
        QV_ACTION_KINDS(QV_ACTION_KIND_CASE)
#undef QV_ACTION_KIND_CASE
        return true;
        default:
            return false;
    }
}

constexpr int32_t actionNumber(ActionKind kind) { return static_cast<int32_t>(kind); }

// A value: copying copies both texts. Widgets take one by value and move it
// into the region they record.
struct Action {
    ActionKind kind = ActionKind::None;
    int32_t arg1 = 0;
    int32_t arg2 = 0;
    std::string text;   // UTF-8: a key, a value, a query, an address
    std::string text2;  // UTF-8

    Action() = default;
    explicit Action(ActionKind k, int32_t a1 = 0, int32_t a2 = 0, std::string t = {},
                    std::string t2 = {})
        : kind(k), arg1(a1), arg2(a2), text(std::move(t)), text2(std::move(t2)) {}

    bool operator==(const Action&) const = default;
};

}  // namespace qv::canvas
