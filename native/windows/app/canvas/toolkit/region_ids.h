// The ids of the main window's hit regions: one name per region and one
// range per repeated thing (a sidebar entry, a card, an episode cell). Ids
// only tell regions apart for hover repaints and tests; nothing dispatches
// on them. A range's id is its first id plus the index; kRanges lists every
// range so that a test (and the static_assert below) can see they never
// overlap.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qv::regions {

struct Range {
    int32_t first;
    int32_t count;
    constexpr int32_t operator[](int32_t index) const { return first + index; }
    // An index the service chooses (a title id): folded into the range, so
    // no id can overflow it or reach a neighbouring range.
    constexpr int32_t folded(int64_t index) const {
        int64_t place = index % count;
        if (place < 0) place += count;
        return first + static_cast<int32_t>(place);
    }
    constexpr int32_t end() const { return first + count; }
};

// ---- the frame of the main window ----
inline constexpr int32_t kBack = 1;
inline constexpr int32_t kForward = 2;
inline constexpr int32_t kClearSearch = 3;
inline constexpr int32_t kHeaderSettings = 4;
inline constexpr int32_t kUserButton = 5;
inline constexpr int32_t kLoginButton = 6;
inline constexpr int32_t kRetry = 7;
inline constexpr int32_t kNetworkSettings = 8;
inline constexpr Range kSidebar{10, 16};
inline constexpr int32_t kMiniPause = 30;
inline constexpr int32_t kMiniShowPlayer = 31;
inline constexpr int32_t kMiniClose = 32;
inline constexpr int32_t kUserMenuBackdrop = 40;
inline constexpr Range kUserMenu{50, 10};
inline constexpr Range kSuggestions{200, 100};

// ---- the open dialog ----
inline constexpr int32_t kDialogBackdrop = 400;
inline constexpr int32_t kDialogBox = 401;
inline constexpr int32_t kDialogClose = 402;
inline constexpr int32_t kDialogSubmit = 403;
// The login dialog.
inline constexpr int32_t kEmailCode = 410;
inline constexpr int32_t kLoginSubmit = 411;
inline constexpr int32_t kToRegister = 412;
inline constexpr int32_t kToReset = 413;
inline constexpr int32_t kToLogin = 414;
inline constexpr int32_t kShowPassword = 415;
inline constexpr int32_t kShowConfirm = 416;
inline constexpr int32_t kRememberMe = 417;
// The update dialog.
inline constexpr int32_t kUpdatePrimary = 420;
inline constexpr int32_t kUpdateLater = 421;
inline constexpr int32_t kUpdateRecheck = 422;
// The confirmation dialog.
inline constexpr int32_t kConfirmOk = 430;
inline constexpr int32_t kConfirmCancel = 431;
// The form dialogs: submit, cancel or the coin steps, the public switch;
// coin presets by their number of coins.
inline constexpr int32_t kFormSubmit = 440;
inline constexpr int32_t kFormCancel = 441;  // also the coin minus step
inline constexpr int32_t kCoinPlus = 442;
inline constexpr int32_t kPublicSwitch = 443;
inline constexpr Range kCoinPresets{450, 31};

// ---- page widgets ----
inline constexpr int32_t kPagerPrevious = 3000;
inline constexpr int32_t kPagerNext = 3001;
inline constexpr int32_t kErrorRetry = 3002;
// Numbered pager buttons, by their place in the button row.
inline constexpr Range kPagerPages{3010, 20};
// Section header links: index = the link's action number times 100 plus its first argument.
inline constexpr Range kSectionLinks{10000, 10000};

// ---- home and channel pages ----
inline constexpr Range kCarouselSlides{5000, 100};
inline constexpr int32_t kCarouselPrevious = 5100;
inline constexpr int32_t kCarouselNext = 5101;
inline constexpr int32_t kCarouselBand = 5102;
inline constexpr Range kCarouselDots{5200, 100};
inline constexpr Range kHotList{6000, 10};
inline constexpr int32_t kAdvert = 6100;
inline constexpr int32_t kMoreFilters = 6200;

// ---- the search page: history and hot chips, each flow from its first id ----
inline constexpr Range kSearchChips{4000, 100};

// ---- the watch history: a card and its delete button per record ----
inline constexpr Range kHistoryCards{4100, 100};
inline constexpr Range kHistoryDelete{4200, 100};

// ---- the filter bar: chips and fold switches in drawing order ----
inline constexpr Range kFilterBar{7000, 1000};

// ---- the detail page ----
inline constexpr int32_t kDescription = 6300;
inline constexpr Range kDetailButtons{6301, 4};  // play, favourite, like, dislike
inline constexpr Range kRatingStars{6331, 5};    // stars 1 to 5
inline constexpr int32_t kCommentPost = 4300;
// Vote pills of a comment: index = 2 x (comment id folded into the range) + 1
// for like, + 0 for dislike.
inline constexpr Range kCommentVotes{40000, 60000};
inline constexpr int32_t kReverseEpisodes = 6390;
inline constexpr Range kPlayLines{6400, 100};
inline constexpr Range kEpisodeRanges{8000, 1000};
inline constexpr Range kEpisodes{20000, 10000};

// ---- the account page ----
inline constexpr int32_t kAccountRecharge = 9000;
inline constexpr int32_t kAccountVipCard = 9001;
inline constexpr Range kAccountStats{9010, 10};
inline constexpr Range kAccountStripArrows{9020, 3};
inline constexpr Range kAccountStrip{9030, 20};
inline constexpr Range kAccountQuickActions{9050, 20};
inline constexpr Range kAccountActivities{9070, 20};

// ---- the VIP centre ----
inline constexpr int32_t kVipRecharge = 9100;
inline constexpr Range kVipPlans{9200, 99};

// ---- the recharge page ----
inline constexpr int32_t kRechargeBack = 9299;
inline constexpr int32_t kPayAlipay = 9310;
inline constexpr int32_t kPayWxpay = 9311;
inline constexpr int32_t kPay = 9320;
inline constexpr int32_t kQueryPayment = 9321;
inline constexpr Range kRechargeAmounts{39400, 100};

// ---- the settings page ----
inline constexpr Range kSettingSwitches{9390, 4};
inline constexpr Range kQualityChips{9400, 3};
inline constexpr int32_t kOpacitySlider = 9410;
inline constexpr int32_t kCheckUpdate = 9419;
inline constexpr int32_t kAboutUs = 9421;
inline constexpr int32_t kSaveSettings = 9430;
inline constexpr int32_t kResetSettings = 9431;
inline constexpr Range kFontSizeChips{9500, 100};

// ---- playlists, playlist detail, movie requests ----
inline constexpr int32_t kPlaylistsAll = 38200;
inline constexpr int32_t kPlaylistsMine = 38201;
inline constexpr int32_t kNewPlaylist = 38202;
inline constexpr Range kPlaylistCards{38300, 100};
inline constexpr int32_t kLikePlaylist = 38400;
inline constexpr int32_t kDeletePlaylist = 38401;
inline constexpr int32_t kNewRequest = 38500;
inline constexpr Range kRequestStatusTabs{38510, 5};  // 38510 all, then by status
inline constexpr int32_t kMyRequests = 38520;
inline constexpr int32_t kRequestsByVotes = 38521;
inline constexpr int32_t kRequestsByTime = 38522;
inline constexpr Range kRequestBoosts{38600, 100};
inline constexpr Range kRequestFilms{38700, 100};
inline constexpr Range kRequestEdits{38800, 100};
inline constexpr Range kRequestDeletes{38900, 100};

// ---- movie cards: index = the title id (folded) ----
inline constexpr Range kMovieCards{100000, 1 << 30};

// Every id and range above, singles as ranges of one.
inline constexpr std::array kAll{
    Range{kBack, 1},
    Range{kForward, 1},
    Range{kClearSearch, 1},
    Range{kHeaderSettings, 1},
    Range{kUserButton, 1},
    Range{kLoginButton, 1},
    Range{kRetry, 1},
    Range{kNetworkSettings, 1},
    kSidebar,
    Range{kMiniPause, 1},
    Range{kMiniShowPlayer, 1},
    Range{kMiniClose, 1},
    Range{kUserMenuBackdrop, 1},
    kUserMenu,
    kSuggestions,
    Range{kDialogBackdrop, 1},
    Range{kDialogBox, 1},
    Range{kDialogClose, 1},
    Range{kDialogSubmit, 1},
    Range{kEmailCode, 1},
    Range{kLoginSubmit, 1},
    Range{kToRegister, 1},
    Range{kToReset, 1},
    Range{kToLogin, 1},
    Range{kShowPassword, 1},
    Range{kShowConfirm, 1},
    Range{kRememberMe, 1},
    Range{kUpdatePrimary, 1},
    Range{kUpdateLater, 1},
    Range{kUpdateRecheck, 1},
    Range{kConfirmOk, 1},
    Range{kConfirmCancel, 1},
    Range{kFormSubmit, 1},
    Range{kFormCancel, 1},
    Range{kCoinPlus, 1},
    Range{kPublicSwitch, 1},
    kCoinPresets,
    Range{kPagerPrevious, 1},
    Range{kPagerNext, 1},
    Range{kErrorRetry, 1},
    kPagerPages,
    kSectionLinks,
    kCarouselSlides,
    Range{kCarouselPrevious, 1},
    Range{kCarouselNext, 1},
    Range{kCarouselBand, 1},
    kCarouselDots,
    kHotList,
    Range{kAdvert, 1},
    Range{kMoreFilters, 1},
    Range{kDescription, 1},
    kDetailButtons,
    kRatingStars,
    kSearchChips,
    kHistoryCards,
    kHistoryDelete,
    kFilterBar,
    Range{kCommentPost, 1},
    kCommentVotes,
    Range{kReverseEpisodes, 1},
    kPlayLines,
    kEpisodeRanges,
    kEpisodes,
    Range{kAccountRecharge, 1},
    Range{kAccountVipCard, 1},
    kAccountStats,
    kAccountStripArrows,
    kAccountStrip,
    kAccountQuickActions,
    kAccountActivities,
    Range{kVipRecharge, 1},
    kVipPlans,
    Range{kRechargeBack, 1},
    Range{kPayAlipay, 1},
    Range{kPayWxpay, 1},
    Range{kPay, 1},
    Range{kQueryPayment, 1},
    kRechargeAmounts,
    kSettingSwitches,
    kQualityChips,
    Range{kOpacitySlider, 1},
    Range{kCheckUpdate, 1},
    Range{kAboutUs, 1},
    Range{kSaveSettings, 1},
    Range{kResetSettings, 1},
    kFontSizeChips,
    Range{kPlaylistsAll, 1},
    Range{kPlaylistsMine, 1},
    Range{kNewPlaylist, 1},
    kPlaylistCards,
    Range{kLikePlaylist, 1},
    Range{kDeletePlaylist, 1},
    Range{kNewRequest, 1},
    kRequestStatusTabs,
    Range{kMyRequests, 1},
    Range{kRequestsByVotes, 1},
    Range{kRequestsByTime, 1},
    kRequestBoosts,
    kRequestFilms,
    kRequestEdits,
    kRequestDeletes,
    kMovieCards,
};

constexpr bool rangesOverlap(const Range& a, const Range& b) {
    return a.first < b.end() && b.first < a.end();
}

constexpr bool anyOverlap() {
    for (std::size_t i = 0; i < kAll.size(); ++i) {
        for (std::size_t j = i + 1; j < kAll.size(); ++j) {
            if (rangesOverlap(kAll[i], kAll[j])) return true;
        }
    }
    return false;
}
static_assert(!anyOverlap(), "two region id ranges overlap");

}  // namespace qv::regions
