// What a click on a painted thing does: an ActionKind and its arguments.
// The numbers are shared by every painter and the action controller and must
// never be renumbered; 51 is not assigned.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace qv::canvas {

enum class ActionKind : int32_t {
    None = 0,  // a region that only swallows clicks
    NavItem = 1,
    Back = 2,
    Forward = 3,
    Search = 4,
    Suggest = 5,
    ClearSearch = 6,
    ShowLogin = 7,
    Logout = 8,
    ToggleUserMenu = 9,
    CloseDialog = 10,
    OpenVideo = 11,
    Retry = 12,
    Page = 13,
    Filter = 14,
    ToggleFilterRow = 15,
    OpenUrl = 16,
    PlayEpisode = 17,
    Play = 18,
    ToggleFavorite = 19,
    Vote = 20,
    Rate = 21,
    PostComment = 22,
    SelectLine = 23,
    ToggleDescription = 24,
    PlaylistsTab = 25,
    OpenPlaylist = 26,
    NewPlaylist = 27,
    LikePlaylist = 28,
    DeletePlaylist = 29,
    RequestsStatus = 30,
    RequestsSort = 31,
    ToggleMyRequests = 32,
    NewRequest = 33,
    BoostRequest = 34,
    EditRequest = 35,
    DeleteRequest = 36,
    SetBoostCoins = 37,
    DeleteHistory = 38,
    ToggleOption = 39,
    SetDefaultQuality = 40,
    SetDanmakuFontSize = 41,
    SetDanmakuOpacity = 42,
    SaveSettings = 43,
    ResetSettings = 44,
    OpenAbout = 45,
    SelectAmount = 46,
    SelectPayMethod = 47,
    Pay = 48,
    QueryPayment = 49,
    SelectVipPlan = 50,
    // 51 is not assigned.
    OpenRecharge = 52,
    SubmitDialog = 53,
    CancelDialog = 54,
    SetLoginMode = 55,
    TogglePasswordVisible = 56,
    ToggleRememberMe = 57,
    SendEmailCode = 58,
    MiniTogglePause = 59,
    MiniShowPlayer = 60,
    MiniClosePlayer = 61,
    EditProfile = 62,
    ChangePassword = 63,
    ScrollStrip = 64,
    CheckUpdate = 65,
    StartUpdate = 66,
    DismissDialog = 67,
    VoteComment = 68,
    ReverseEpisodes = 69,
};

// 1 to 69 except 51: the kinds the controller runs; everything else is ignored.
constexpr bool isAssignedAction(ActionKind kind) {
    auto n = static_cast<int32_t>(kind);
    return n >= 1 && n <= 69 && n != 51;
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
