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

// ---- page widgets ----
inline constexpr int32_t kPagerPrevious = 3000;
inline constexpr int32_t kPagerNext = 3001;
inline constexpr int32_t kErrorRetry = 3002;
// Section header links: index = the link's action number times 100 plus its first argument.
inline constexpr Range kSectionLinks{10000, 10000};

// ---- home and channel pages ----
inline constexpr Range kCarouselSlides{5000, 100};
inline constexpr int32_t kCarouselPrevious = 5100;
inline constexpr int32_t kCarouselNext = 5101;
inline constexpr Range kCarouselDots{5200, 100};
inline constexpr Range kHotList{6000, 10};
inline constexpr int32_t kAdvert = 6100;
inline constexpr int32_t kMoreFilters = 6200;

// ---- the detail page ----
inline constexpr int32_t kDescription = 6300;
inline constexpr Range kDetailButtons{6301, 4};  // play, favourite, like, dislike
inline constexpr Range kRatingStars{6331, 5};    // stars 1 to 5
inline constexpr int32_t kReverseEpisodes = 6390;
inline constexpr Range kPlayLines{6400, 100};
inline constexpr Range kEpisodeRanges{8000, 1000};
inline constexpr Range kEpisodes{20000, 10000};

// ---- movie cards: index = the title id ----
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
    Range{kPagerPrevious, 1},
    Range{kPagerNext, 1},
    Range{kErrorRetry, 1},
    kSectionLinks,
    kCarouselSlides,
    Range{kCarouselPrevious, 1},
    Range{kCarouselNext, 1},
    kCarouselDots,
    kHotList,
    Range{kAdvert, 1},
    Range{kMoreFilters, 1},
    Range{kDescription, 1},
    kDetailButtons,
    kRatingStars,
    Range{kReverseEpisodes, 1},
    kPlayLines,
    kEpisodeRanges,
    kEpisodes,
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
