// The application state of the GUI program: one object, owned by the UI
// thread, that every painter reads and every handler changes.
//
//   PageKind, ModalKind, LoginMode, ToastKind,
//   UsernameCheckState, ConfirmAction             the enumerations
//   Route                                         one entry of the history
//   RechargeChoices                               the recharge page's amounts
//   UiState                                       the page-scoped state
//   AppState                                      the fields, then the operations
//
// The operations live with their subjects. In this layer: accessors and
// toasts (app_state.cpp), requests and the response cache (request_layer.cpp,
// response_cache.cpp), settings (settings_cache.cpp), the login dialog's
// state (login_dialog.cpp) and the account that is logged in (account.cpp).
// The operations that load pages, run the login form or play are carried
// out by the layers above, each through the seam it installs (app_seams.h):
// navigation, page loads and the bootstrap by the controller, the comment
// list by the pages, playback by the player.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "native/windows/app/canvas/toolkit/geometry.h"
#include "native/windows/app/shell/base/json_value.h"
#include "native/windows/app/shell/base/platform.h"
#include "native/windows/app/shell/base/records.h"
#include "native/windows/app/shell/model/request_layer.h"
#include "native/windows/app/shell/model/response_cache.h"

namespace qv {

enum class PageKind : int32_t {
    Home = 0,
    Channel = 1,
    Filter = 2,
    Search = 3,
    Detail = 4,
    Playlists = 5,
    PlaylistDetail = 6,
    Requests = 7,
    RichList = 8,
    History = 9,
    Favorites = 10,
    Account = 11,
    Vip = 12,
    Recharge = 13,
    Settings = 14,
    About = 15,
};

// Pages 9 to 13 (history, favourites, account, VIP centre, recharge).
bool pageNeedsLogin(PageKind page);

enum class ModalKind : int32_t {
    None = 0,
    Login = 1,
    NewPlaylist = 2,
    EditProfile = 3,
    ChangePassword = 4,
    VipPurchase = 5,
    MovieRequest = 6,
    CoinBoost = 7,
    Confirm = 8,
    Update = 9,
};

enum class LoginMode : int32_t { Login = 0, Register = 1, Reset = 2 };

enum class ToastKind : int32_t { Neutral = 0, Success = 1, Error = 2 };

enum class UsernameCheckState : int32_t { None = 0, Checking = 1, Available = 2, Taken = 3 };

enum class ConfirmAction : int32_t {
    None = 0,
    RestoreDefaults = 1,
    DeletePlaylist = 2,
    DeleteRequest = 3,
};

struct Route {
    PageKind page = PageKind::Home;
    std::string param;  // channel name, filter category, search query
    int32_t extra = 0;  // video id, playlist id

    // "page:param:extra" in decimal, param bytes unchanged: 0::0, 4::123, 3:你好:0.
    std::string key() const;
    bool operator==(const Route&) const = default;
};

inline constexpr std::size_t kBackStackLimit = 50;
inline constexpr uint64_t kToastMs = 2600;

struct RechargeChoices {
    std::vector<int32_t> amounts;  // whole currency units
    int32_t shortfall = 0;         // 0 when there is none
    int32_t selected = 0;          // the amount to highlight
};

// What of the page state survives a load is decided by where a field is
// declared: in one of the three records below, or in UiState itself (fresh
// with every load).

// Kept by every page load: the settings draft and the recharge choices.
struct LastingPageState {
    int32_t rechargeAmount = 0;
    std::string payMethod = "alipay";
    std::string orderId;
    bool draftHardwareDecode = true;
    bool draftAutoPlayNext = true;
    bool draftResumePlayback = true;
    bool draftDanmakuEnabled = true;
    int32_t draftDanmakuFontSize = 22;
    int32_t draftDanmakuOpacity = 80;
    std::string draftDefaultQuality = "1080";
};

// The user's place in the page, kept by a reload that keeps it
// (reloadKeepingState): the page shown, its filters, tabs, line and range,
// and its replies, which stay on screen until new ones replace them.
struct PagePlace {
    JsonValue data1, data2, data3;
    int32_t pageNumber = 1;
    int32_t pageTotal = 0;
    int32_t detailLine = 0;
    std::string tab = "all";
    std::string orderBy = "create_time";
    int32_t statusFilter = -1;
    bool mineOnly = false;
    std::map<std::string, std::string> filters;
    std::set<std::string> expandedRows;
    int32_t episodeRange = 0;
};

// What an open dialog acts on (the request being edited or boosted, what a
// confirmation deletes): kept by a reload of the same page while such a
// dialog is open.
struct DialogContext {
    bool dialogPrefill = false;
    int32_t requestId = 0;
    int32_t boostCoins = 1;
    bool playlistPublic = true;
    std::string confirmText;
    ConfirmAction confirmAction = ConfirmAction::None;
};

// Rebuilt by every page load (controller/page_loader.cpp).
struct UiState : LastingPageState, PagePlace, DialogContext {
    std::string pageKey;
    int32_t pageGeneration = 0;
    bool pageLoading = false;
    std::string pageError;
    int32_t carouselOffset = 0;
    int32_t carouselStep = 1;
    int32_t carouselCount = 1;
    bool isFavorite = false;
    std::string myVote;  // "like", "dislike" or empty
    int32_t myRating = 0;
    bool descriptionExpanded = false;
    bool episodesReversed = false;
    int32_t rangeSyncedEpisode = -1;
    int32_t resumeEpisode = 0;
    double resumePosition = 0;
    int32_t commentsTop = 0;
    bool commentsLoading = false;
    bool commentPosting = false;
    int32_t playlistLikeDelta = 0;
    std::map<int32_t, int32_t> commentLikeDelta;
    std::map<int32_t, int32_t> commentDislikeDelta;
    std::map<int32_t, std::string> commentVotes;
    std::set<int32_t> commentVotesPending;  // comments whose vote request is out

    // Data slot 1 to 3; null for any other number.
    JsonValue* slot(int number);
};

class AppState {
  public:
    static AppState& instance();

    // --- windows, route and history ---
    WindowHandle mainWindow = nullptr;
    WindowHandle playerWindow = nullptr;
    float scale = 1.0f;
    Route route;
    std::vector<Route> backStack;  // most recent last, at most kBackStackLimit
    std::vector<Route> forwardStack;

    // --- start-up and the core's documents ---
    bool connecting = true;
    bool ready = false;
    std::string bootstrapError;
    JsonValue auth;
    JsonValue profile;
    // Raised whenever the logged-in account changes (adoptAuth): replies of
    // work started for an earlier account are dropped.
    int32_t accountGeneration = 0;
    JsonValue env;
    JsonValue update;
    JsonValue settings;
    bool bootstrapRunning = false;
    bool updateInstalling = false;
    JsonValue updateStatus;

    // --- toast ---
    std::string toastText;
    ToastKind toastKind = ToastKind::Neutral;
    uint64_t toastExpiry = 0;  // tick in milliseconds

    // --- dialogs ---
    ModalKind modal = ModalKind::None;
    // Raised by every opening of a dialog (openDialog): a reply of a dialog
    // closed meanwhile leaves the one open now alone.
    int32_t dialogGeneration = 0;
    LoginMode loginMode = LoginMode::Login;
    bool submitting = false;
    bool passwordVisible = false;
    bool rememberLogin = true;
    bool sendingCode = false;
    int32_t loginGeneration = 0;
    int32_t usernameCheckGeneration = 0;
    std::string authError;
    std::map<std::string, std::string> fieldErrors;  // by field name
    UsernameCheckState usernameCheck = UsernameCheckState::None;
    // End tick of the resend cool-down of each (mode, e-mail) that was sent a code.
    std::map<std::pair<LoginMode, std::string>, uint64_t> emailCooldowns;
    int32_t minRequestCoins = 0;
    bool formBusy = false;
    std::string formError;

    // --- header menus and search suggestions ---
    bool userMenuOpen = false;
    bool suggestionsOpen = false;
    canvas::Rect searchBoxRect;  // window pixels, as last painted
    std::vector<std::string> suggestions;
    int32_t suggestionGeneration = 0;

    // --- the current page ---
    UiState page;
    // The generation of the last page load; every load raises it and stores
    // it in page.pageGeneration.
    int32_t lastPageGeneration = 0;

    // --- playback (written by the player) ---
    bool playbackOpen = false;
    bool playbackLoading = false;
    bool playing = false;
    int32_t playingVodId = 0;
    std::string playerTitle;
    std::string playingPoster;
    std::string playingUrl;
    JsonValue playingVod;
    std::vector<PlayLine> playLines;
    int32_t lineIndex = 0;
    int32_t episodeIndex = 0;
    int32_t episodeNumber = 1;
    JsonValue playSources;
    int32_t sourceIndex = 0;
    std::string quality;
    double position = 0;
    double duration = 0;
    // Why this play found nothing to play (no address, no mpv): it keeps
    // `playing` false and bars node switching. The player window shows it
    // through PlayerState::errorText, which also holds mpv's own failures.
    std::string playerError;
    int32_t playGeneration = 0;
    double lastReportedPosition = 0;
    std::string cdnSwitchToken;
    uint64_t cdnSwitchUntil = 0;

    // --- pay-short mode and payments ---
    int32_t payShortGroupId = 0;
    std::string payShortDuration;
    double payShortPrice = 0;
    std::string payShortGroupName;
    std::string payShortDurationName;
    bool payShort = false;
    int32_t paymentState = 0;  // 0 idle, 1 creating an order, 2 querying one

    // --- per-route scroll, cache, search history, mouse ---
    std::map<std::string, int32_t> scrollOffsets;  // by Route::key, never below 0
    ResponseCache responseCache;
    std::vector<std::string> searchHistory;  // newest first
    int32_t hoverIndex = -1;
    int32_t mouseX = -1, mouseY = -1;

    // --- settings saves (settings_cache.cpp) ---
    // Sequence number of the last save started, and of the last one whose
    // reply was applied: a reply older than an applied one is dropped.
    uint64_t settingsSaveSequence = 0;
    uint64_t settingsAppliedSequence = 0;

    // --- accessors (change nothing) ---
    bool isLoggedIn() const;
    // The full 64-bit id: per-user cache keys must never mix two users.
    int64_t userId() const;
    std::string displayName() const;
    std::string avatarUrl() const;
    std::string avatarInitial() const;
    bool isVip() const;
    bool updateAvailable() const;
    bool updateRequired() const;
    bool updateHasPackage() const;
    bool settingEnabled(const char* key) const;
    std::string settingString(const char* key, const std::string& fallback) const;
    // The profile's "balance" in cents (0 when missing): money is compared
    // and shown from cents only (shell/base/money.h).
    int64_t balanceCents() const;
    // Whole currency units the balance lacks to pay price; 0 when it covers
    // it. The purchase dialog and the recharge page both ask this.
    int64_t shortfallUnits(double price) const;
    RechargeChoices rechargeAmounts() const;
    std::string loginFieldError(const std::string& fieldName) const;
    int32_t emailCodeCooldown() const;

    // --- toasts ---
    void showToast(ToastKind kind, const std::string& text);
    void showErrorToast(const std::string& text);
    void showSuccessToast(const std::string& text);
    // Repaints the main window when it exists.
    void repaint() const;

    // --- requests (request_layer.cpp, response_cache.cpp) ---
    void cacheResponse(const std::string& key, const JsonValue& value);

    // --- settings (settings_cache.cpp) ---
    void loadSettings();
    void setSetting(const std::string& key, const JsonValue& value);
    // onStored (may be empty) runs on the UI thread once the core has stored
    // the settings, after they replaced `settings`: the player takes its
    // volume and danmaku settings over from there.
    void storeSettings(Closure onStored = {});
    // The confirmed "restore defaults": qv_reset_settings on the settings
    // writer; onStored as for storeSettings.
    void resetSettings(Closure onStored = {});

    // --- the account (account.cpp) ---
    // Makes next (an Auth object of the core; anything else is ignored) the
    // login held. When it names another account than the one held, the
    // account generation is raised; when someone was logged in before,
    // everything of that user is forgotten (the profile, pay-short mode and
    // order, the form texts, the user's dialogs, the response cache) and true
    // is returned: the caller then loads the page afresh for the new account.
    bool adoptAuth(const JsonValue& next);
    // A reply said the service refused the login. When the core has dropped
    // it the app follows: adoptAuth, the page reloaded through the navigator,
    // the login dialog and "请先登录".
    void loginRefused();

    // --- the login dialog's state (login_dialog.cpp) ---
    // Opens a dialog: raises the dialog generation, empties the error line,
    // closes the user menu.
    void openDialog(ModalKind kind);
    void showLoginDialog();
    void closeModal();
    void setLoginMode(LoginMode mode);
    void reloadProfile(Closure continuation);

    // The main window restored when minimised and made the foreground
    // window (through the platform seam).
    void bringToFront();

    // --- carried out by the layers above, through their seams (app_seams.h) ---
    // The controller (controller/).
    void navigate(const Route& target);
    void goBack();     // callers check that backStack is not empty
    void goForward();  // callers check that forwardStack is not empty
    void restoreRoute(const Route& target);
    void loadPage();
    // The current page afresh after the logged-in account changed.
    void reloadForAccount();
    void startBootstrap(bool manual);
    void submitLoginForm();
    void sendEmailCode();
    // The pages (pages/comments.cpp).
    void loadComments(int32_t generation);
    // The player (player/playback_controller.cpp). playVod plays episode
    // `index` of play line `line` of vod: quality empty keeps the current one
    // or takes the default; start >= 0 plays from there, start < 0 from the
    // resume position (or 0). playEpisodeAt is playVod of the detail page's
    // title (else the playing one), no quality, start -1. reportWatchTime
    // sends the watch-time report when one is due.
    void playVod(const JsonValue& vod, int32_t line, int32_t index, const std::string& quality,
                 double start);
    void playEpisodeAt(int32_t line, int32_t index);
    void reportWatchTime();
};

}  // namespace qv
