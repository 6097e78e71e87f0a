// Sections: login-dialog repaint | wheel repaint | sidebar | header |
// content area | bottom bar | suggestions | user menu | layers
#include "native/windows/app/shell/program/main_paint.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <span>
#include <string>

#include "native/windows/app/canvas/framework/text_fields.h"
#include "native/windows/app/canvas/toolkit/action.h"
#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/account_page.h"
#include "native/windows/app/pages/account_ui.h"
#include "native/windows/app/pages/blocks.h"
#include "native/windows/app/pages/detail_page.h"
#include "native/windows/app/pages/filter_bar.h"
#include "native/windows/app/pages/history_page.h"
#include "native/windows/app/pages/home_page.h"
#include "native/windows/app/pages/playlist_detail_page.h"
#include "native/windows/app/pages/playlists_page.h"
#include "native/windows/app/pages/recharge_page.h"
#include "native/windows/app/pages/requests_page.h"
#include "native/windows/app/pages/search_page.h"
#include "native/windows/app/pages/settings_page.h"
#include "native/windows/app/pages/vip_page.h"
#include "native/windows/app/shell/base/text_helpers.h"
#include "native/windows/app/shell/model/field_names.h"
#include "native/windows/app/shell/model/sidebar.h"
#include "native/windows/app/shell/program/main_window.h"

namespace qv {

using canvas::Action;
using canvas::ActionKind;
using canvas::Color;
using canvas::PagePainter;
using canvas::Rect;
namespace colors = canvas::colors;

namespace {

constexpr Color kBar = 0xff231a16;                     // #161A23: sidebar, bottom bar, menus
constexpr Color kSelectedFill = 0x248140ff;            // #FF4081 at about 14 %
constexpr Color kLogout = 0xff5f5aff;                  // #FF5A5F
constexpr uint32_t kSearchFieldColorref = 0x0030211c;  // RGB 1C 21 30

constexpr float kSidebarDip = 200;
constexpr float kHeaderDip = 56;

// Every owner's list of the main window's region ids: the frame's, the
// widgets', the dialogs' and each page's. No two of their ids or ranges may
// overlap, or a hover would repaint the wrong thing.
constexpr std::span<const regions::Range> kRegionOwners[] = {
    regions::kFrameRegions,
    regions::kWidgetRegions,
    regions::kDialogRegions,
    regions::kMovieGridRegions,
    regions::kFilterBarRegions,
    regions::kHomePageRegions,
    regions::kSearchPageRegions,
    regions::kHistoryPageRegions,
    regions::kDetailPageRegions,
    regions::kAccountPageRegions,
    regions::kVipPageRegions,
    regions::kRechargePageRegions,
    regions::kSettingsPageRegions,
    regions::kPlaylistsPageRegions,
    regions::kPlaylistDetailPageRegions,
    regions::kRequestsPageRegions,
};
static_assert(!regions::firstClash(kRegionOwners).found, "two region ids or ranges overlap");

}  // namespace

// ---- login-dialog repaint --------------------------------------------------------------

Rect loginDialogBox(LoginMode mode, float clientWidth, float clientHeight, float scale) {
    float height = mode == LoginMode::Register ? 520 : mode == LoginMode::Reset ? 454 : 350;
    float w = 428 * scale;
    float h = height * scale;
    float x = (clientWidth - w) / 2;
    float y = std::max((clientHeight - h) / 2, 24 * scale);
    return Rect{x, y, w, h};
}

bool paintsLoginDialogOnly(const AppState& state, const Rect& clip, bool clipEmpty,
                           float clientWidth, float clientHeight) {
    if (state.modal != ModalKind::Login || state.updateInstalling || state.updateRequired()) {
        return false;
    }
    if (clipEmpty || clip.width <= 0 || clip.height <= 0) return false;
    float s = state.scale > 0 ? state.scale : 1.0f;
    Rect box = loginDialogBox(state.loginMode, clientWidth, clientHeight, s);
    float inset = 16 * s;
    return clip.x >= box.x + inset && clip.y >= box.y + inset &&
           clip.x + clip.width <= box.x + box.width - inset &&
           clip.y + clip.height <= box.y + box.height - inset;
}

// ---- wheel repaint ---------------------------------------------------------------------

namespace {

// The area the page is laid out in (PagePainter::setContentArea).
Rect contentArea(const AppState& state, float W, float H) {
    float s = state.scale > 0 ? state.scale : 1.0f;
    float bar = state.playbackOpen ? kBottomBarDip * s : 0;
    return Rect{kSidebarDip * s, kHeaderDip * s, W - kSidebarDip * s, H - kHeaderDip * s - bar};
}

// Boxes that overlap are joined into their bounds until none do: the canvas
// draws each box in a pass of its own, and a part drawn twice would take a
// translucent fill twice.
void separate(std::vector<canvas::PixelRect>& boxes) {
    auto overlap = [](const canvas::PixelRect& a, const canvas::PixelRect& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            if (!overlap(boxes[i], boxes[j])) continue;
            canvas::PixelRect& a = boxes[i];
            const canvas::PixelRect& b = boxes[j];
            a = canvas::PixelRect{std::min(a.left, b.left), std::min(a.top, b.top),
                                  std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
            boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
            // The grown box may now meet one already passed.
            i = static_cast<std::size_t>(-1);
            break;
        }
    }
}

}  // namespace

Rect contentClipRect(const AppState& state, float W, float H) {
    float s = state.scale > 0 ? state.scale : 1.0f;
    float bar = state.playbackOpen ? kBottomBarDip * s : 0;
    return Rect{kSidebarDip * s, kHeaderDip * s, std::max(1.0f, W / s - kSidebarDip) * s,
                std::max(1.0f, (H - bar) / s - kHeaderDip) * s};
}

ScrollRepaint planScroll(const AppState& state, const std::vector<canvas::FrameMark>& shown,
                         const std::vector<canvas::FrameMark>& next, float W, float H,
                         int32_t shift) {
    ScrollRepaint plan;
    if (shift == 0 || state.modal != ModalKind::None) return plan;
    const Rect clip = contentClipRect(state, W, H);
    // Whole pixels only: a row cut by the clip's edge is painted anew.
    const canvas::PixelRect c{static_cast<int32_t>(std::floor(clip.x)),
                              static_cast<int32_t>(std::ceil(clip.y)),
                              static_cast<int32_t>(std::ceil(clip.x + clip.width)),
                              static_cast<int32_t>(std::floor(clip.y + clip.height))};
    const int64_t rows = int64_t{c.bottom} - c.top;
    if (c.right <= c.left || rows <= std::abs(int64_t{shift})) return plan;
    plan.moves = true;
    plan.content = c;
    canvas::PixelRect strip = c, kept = c;
    if (shift > 0) {
        strip.top = kept.bottom = c.bottom - shift;
    } else {
        strip.bottom = kept.top = c.top - shift;
    }
    plan.boxes = canvas::changedBoxes(shown, next, kept, shift);
    plan.boxes.push_back(strip);
    separate(plan.boxes);
    // Mostly new: one box, drawn without cutting every drawing at its edges.
    int64_t drawn = 0;
    for (const canvas::PixelRect& b : plan.boxes) {
        drawn += (int64_t{b.right} - b.left) * (int64_t{b.bottom} - b.top);
    }
    if (2 * drawn > (int64_t{c.right} - c.left) * rows) plan.boxes = {c};
    return plan;
}

namespace {

// ---- sidebar ---------------------------------------------------------------------------

void paintSidebar(PagePainter& p, float H, const std::optional<canvas::PageImage>& logo) {
    AppState& app = *p.app;
    p.fillRoundRect(Rect{0, 0, p.dip(kSidebarDip), H}, kBar, 0);
    p.fillRoundRect(Rect{p.dip(kSidebarDip), 0, 1, H}, colors::kBorder, 0);

    if (logo && logo->width >= 1 && logo->height >= 1) {
        float h = p.dip(46);
        float w = logo->width * h / std::max(1.0f, logo->height);
        Rect dest{p.dip(18), p.dip(22), w, h};
        p.canvas->drawImage(*logo, dest, 0, dest);
    } else {
        p.drawText(Rect{p.dip(18), p.dip(24), p.dip(176), p.dip(40)}, "Lumavo", colors::kLight,
                   p.dip(18), true);
    }

    float y = 84;
    std::string lastSection;
    for (int32_t i = 0; i < kSidebarEntries; ++i) {
        const SidebarItem& item = sidebarItems()[static_cast<std::size_t>(i)];
        Rect r{p.dip(10), p.dip(y), p.dip(180), p.dip(36)};
        bool selected = sidebarEntrySelected(i, app.route);
        bool hot = !selected && p.hovered(r);
        Color ink = selected ? colors::kPink : hot ? colors::kLight : colors::kSecondary;
        if (selected) {
            p.fillRoundRect(r, kSelectedFill, p.dip(8));
        } else if (hot) {
            p.fillRoundRect(r, colors::kRaised, p.dip(8));
        }
        p.drawNavIcon(item.icon, p.dip(22), p.dip(y + 10), p.dip(16), ink);
        p.drawText(Rect{p.dip(50), p.dip(y), p.dip(132), p.dip(36)}, item.label, ink, p.dip(14),
                   selected);
        p.appendRegion(r, Action(ActionKind::NavItem, i), regions::kSidebar[i]);
        y += 38;
        if (i + 1 < kSidebarEntries) {
            const char* next = sidebarItems()[static_cast<std::size_t>(i + 1)].section;
            if (lastSection != next) {
                p.drawText(Rect{p.dip(24), p.dip(y + 10), p.dip(170), p.dip(18)}, next,
                           colors::kGrey, p.dip(11), true);
                lastSection = next;
                y += 32;
            }
        }
    }

    std::string version = app.env.member("app_version").asString();
    if (!version.empty()) {
        p.drawText(Rect{p.dip(20), H - p.dip(28), p.dip(170), p.dip(16)}, "v" + version,
                   colors::kGrey, p.dip(11));
    }
}

// ---- header ----------------------------------------------------------------------------

void paintUserChip(PagePainter& p, float& right) {
    AppState& app = *p.app;
    bool vip = app.isVip();
    if (!vip) {
        Rect button{p.dip(right - 92), p.dip(13), p.dip(92), p.dip(30)};
        p.fillRoundRect(button, colors::kGold, p.dip(8));
        p.drawTextCentered(button, "开通 VIP", colors::kGoldText, p.dip(13), true);
        p.appendRegion(button, Action(ActionKind::NavItem, 12), regions::kHeaderSettings);
        right -= 104;
    }
    std::string name = app.displayName();
    float n = std::min(p.measureText(name, p.dip(13)) / p.scale + 8, 140.0f);
    float c = 36 + n + (vip ? 40 : 0);
    float x = right - c;
    Rect avatar{p.dip(x), p.dip(14), p.dip(28), p.dip(28)};
    p.fillRoundRect(avatar, colors::kPink, p.dip(14));
    std::string avatarUrl = app.avatarUrl();
    if (!avatarUrl.empty()) {
        p.drawPoster(avatarUrl, avatar, p.dip(14));
    } else {
        p.drawTextCentered(avatar, app.avatarInitial(), colors::kWhite, p.dip(12), true);
    }
    p.drawText(Rect{p.dip(x + 36), p.dip(10), p.dip(n), p.dip(36)}, name, colors::kLight,
               p.dip(13));
    if (vip) {
        Rect badge{p.dip(x + 36 + n), p.dip(18), p.dip(32), p.dip(18)};
        p.fillRoundRect(badge, colors::kGold, p.dip(4));
        p.drawTextCentered(badge, "VIP", colors::kGoldText, p.dip(11), true);
    }
    p.appendRegion(Rect{p.dip(x), p.dip(10), p.dip(c), p.dip(36)},
                   Action(ActionKind::ToggleUserMenu), regions::kUserButton);
}

void paintHeader(PagePainter& p, float W) {
    AppState& app = *p.app;
    p.fillRoundRect(Rect{p.dip(kSidebarDip), p.dip(kHeaderDip) - 1, W - p.dip(kSidebarDip), 1},
                    colors::kBorder, 0);
    p.drawIconButton(Rect{p.dip(218), p.dip(13), p.dip(30), p.dip(30)}, "back",
                     !app.backStack.empty(), Action(ActionKind::Back), regions::kBack);
    p.drawIconButton(Rect{p.dip(256), p.dip(13), p.dip(30), p.dip(30)}, "forward",
                     !app.forwardStack.empty(), Action(ActionKind::Forward), regions::kForward);

    Rect box{p.dip(302), p.dip(11), p.dip(380), p.dip(34)};
    app.searchBoxRect = box;
    p.fillRoundRect(box, colors::kCard, p.dip(17));
    p.strokeRoundRect(box, colors::kBorder, p.dip(17), 1);
    p.drawNavIcon("search", p.dip(314), p.dip(20), p.dip(16), colors::kGrey);
    if (app.modal == ModalKind::None) {
        canvas::placeField(p, Rect{p.dip(330), p.dip(11), p.dip(324), p.dip(34)}, fields::kSearch,
                           false, "搜索影片、演员、导演", kSearchFieldColorref);
    }
    if (!canvas::fieldText(fields::kSearch).empty()) {
        p.drawNavIcon("close", p.dip(654), p.dip(18), p.dip(20), colors::kGrey);
        p.appendRegion(Rect{p.dip(654), p.dip(18), p.dip(20), p.dip(20)},
                       Action(ActionKind::ClearSearch, 0), regions::kClearSearch);
    }

    float right = W / p.scale - 18;
    if (app.isLoggedIn()) {
        paintUserChip(p, right);
    } else {
        Rect button{p.dip(right - 110), p.dip(13), p.dip(110), p.dip(30)};
        p.fillRoundRect(button, p.hovered(button) ? colors::kPinkHover : colors::kPink, p.dip(8));
        p.drawTextCentered(button, "登录 / 注册", colors::kWhite, p.dip(13));
        p.appendRegion(button, Action(ActionKind::ShowLogin), regions::kLoginButton);
    }
}

// ---- content area ------------------------------------------------------------------------

void paintStartScreen(PagePainter& p) {
    AppState& app = *p.app;
    float cw = p.width;
    if (app.connecting || app.bootstrapError.empty()) {
        p.drawTextCentered(p.contentRect(0, p.dip(180), cw, p.dip(30)), "正在连接服务器…",
                           colors::kGrey, p.dip(15));
        return;
    }
    p.drawTextCentered(p.contentRect(0, p.dip(140), cw, p.dip(28)), "连接失败", colors::kLight,
                       p.dip(18), true);
    p.drawTextCentered(p.contentRect(0.2f * cw, p.dip(180), 0.6f * cw, p.dip(48)),
                       app.bootstrapError, colors::kGrey, p.dip(13), false, true);
    float x = (cw - p.dip(188)) / 2;
    p.drawButton(x, p.dip(240), p.dip(88), p.dip(36), "重试", canvas::ButtonStyle::Primary,
                 Action(ActionKind::Retry), regions::kRetry);
    p.drawButton(x + p.dip(100), p.dip(240), p.dip(88), p.dip(36), "网络设置",
                 canvas::ButtonStyle::Normal, Action(ActionKind::NavItem, 13),
                 regions::kNetworkSettings);
    p.cursorY = p.dip(300);
}

void paintContent(PagePainter& p, canvas::CanvasClip& clip, float W, float H) {
    AppState& app = *p.app;
    const std::string key = app.route.key();
    int32_t& offset = app.scrollOffsets[key];
    p.setContentArea(contentArea(app, W, H), static_cast<float>(offset));
    clip.clipTo(contentClipRect(app, W, H));
    if (app.ready) {
        pages::paintPage(p);
    } else {
        paintStartScreen(p);
    }
    clip.restore();
    // The page may have added routes to the offsets, so it looks the key up again.
    pages::settleScrollOffset(app, key, p.maxScroll());
    mainWindowState().paintedKey = key;
    mainWindowState().paintedMaxScroll = p.maxScroll();
}

// ---- bottom bar ----------------------------------------------------------------------------

void paintBottomBar(PagePainter& p, float W, float H) {
    AppState& app = *p.app;
    float s = p.scale;
    float top = H / s - kBottomBarDip;
    float width = W / s - kSidebarDip;
    p.fillRoundRect(Rect{p.dip(kSidebarDip), p.dip(top), p.dip(width), p.dip(kBottomBarDip)}, kBar,
                    0);
    p.fillRoundRect(Rect{p.dip(kSidebarDip), p.dip(top), p.dip(width), 1}, colors::kBorder, 0);
    double progress = app.duration > 0 ? std::min(app.position / app.duration, 1.0) : 0.0;
    progress = std::max(progress, 0.0);
    p.fillRoundRect(
        Rect{p.dip(kSidebarDip), p.dip(top), p.dip(static_cast<float>(progress) * width), 2},
        colors::kPink, 0);
    if (!app.playingPoster.empty()) {
        p.drawPoster(app.playingPoster, Rect{p.dip(218), p.dip(top + 8), p.dip(30), p.dip(42)},
                     p.dip(4));
    }
    p.drawText(Rect{p.dip(258), p.dip(top + 8), p.dip(360), p.dip(20)}, app.playerTitle,
               colors::kLight, p.dip(13), true);
    p.drawText(Rect{p.dip(258), p.dip(top + 28), p.dip(200), p.dip(16)},
               formatDuration(app.position) + " / " + formatDuration(app.duration), colors::kGrey,
               p.dip(11));
    float right = W / s;
    p.drawNavIcon(app.playing ? "pause" : "play", p.dip(right - 250), p.dip(top + 12), p.dip(32),
                  colors::kLight);
    p.appendRegion(Rect{p.dip(right - 250), p.dip(top + 12), p.dip(32), p.dip(32)},
                   Action(ActionKind::MiniTogglePause), regions::kMiniPause);
    Rect back{p.dip(right - 200), p.dip(top + 13), p.dip(96), p.dip(30)};
    p.fillRoundRect(back, p.hovered(back) ? colors::kPinkHover : colors::kPink, p.dip(8));
    p.drawTextCentered(back, "返回播放", colors::kWhite, p.dip(13));
    p.appendRegion(back, Action(ActionKind::MiniShowPlayer), regions::kMiniShowPlayer);
    p.drawNavIcon("close", p.dip(right - 48), p.dip(top + 16), p.dip(24), colors::kGrey);
    p.appendRegion(Rect{p.dip(right - 48), p.dip(top + 16), p.dip(24), p.dip(24)},
                   Action(ActionKind::MiniClosePlayer), regions::kMiniClose);
}

// ---- suggestions -----------------------------------------------------------------------------

void paintSuggestions(PagePainter& p) {
    AppState& app = *p.app;
    const Rect& search = app.searchBoxRect;
    float count = static_cast<float>(app.suggestions.size());
    Rect box{search.x, search.y + search.height + p.dip(6), p.dip(380), p.dip(32 * count + 12)};
    p.fillRoundRect(box, kBar, p.dip(12));
    p.strokeRoundRect(box, colors::kBorder, p.dip(12), 1);
    for (std::size_t j = 0; j < app.suggestions.size(); ++j) {
        Rect entry{search.x + p.dip(6), box.y + p.dip(6 + 32 * static_cast<float>(j)), p.dip(368),
                   p.dip(32)};
        if (p.hovered(entry)) p.fillRoundRect(entry, colors::kRaised, p.dip(6));
        p.drawText(entry, app.suggestions[j], colors::kLight, p.dip(13));
        p.appendRegion(entry, Action(ActionKind::Suggest, static_cast<int32_t>(j)),
                       regions::kSuggestions[static_cast<int32_t>(j)]);
    }
}

// ---- user menu ---------------------------------------------------------------------------------

void paintUserMenu(PagePainter& p, float W, float H) {
    static constexpr const char* kEntries[5] = {"个人中心", "会员中心", "观看历史", "我的收藏",
                                                "退出登录"};
    static constexpr int32_t kNavTargets[4] = {11, 12, 9, 10};
    float right = W / p.scale;
    // Under the entries: a click anywhere else closes the menu.
    p.appendRegion(Rect{0, 0, W, H}, Action(ActionKind::CloseDialog), regions::kUserMenuBackdrop);
    Rect box{p.dip(right - 180), p.dip(56), p.dip(160), p.dip(188)};
    p.fillRoundRect(box, kBar, p.dip(12));
    p.strokeRoundRect(box, colors::kBorder, p.dip(12), 1);
    for (int32_t j = 0; j < 5; ++j) {
        float y = 64 + 34 * static_cast<float>(j);
        if (j == 4) {
            p.fillRoundRect(Rect{p.dip(right - 170), p.dip(y - 4), p.dip(140), 1}, colors::kBorder,
                            0);
        }
        Rect entry{p.dip(right - 174), p.dip(y), p.dip(148), p.dip(32)};
        if (p.hovered(entry)) p.fillRoundRect(entry, colors::kRaised, p.dip(6));
        p.drawText(Rect{p.dip(right - 164), p.dip(y), p.dip(136), p.dip(32)}, kEntries[j],
                   j == 4 ? kLogout : colors::kLight, p.dip(13));
        Action action =
            j == 4 ? Action(ActionKind::Logout) : Action(ActionKind::NavItem, kNavTargets[j]);
        p.appendRegion(entry, std::move(action), regions::kUserMenu[j]);
    }
}

}  // namespace

// ---- layers ----------------------------------------------------------------------------------

void paintMainWindow(PagePainter& p, canvas::CanvasClip& clip, float W, float H,
                     const std::optional<canvas::PageImage>& logo) {
    AppState& app = *p.app;
    if (app.updateInstalling || app.updateRequired()) app.modal = ModalKind::Update;
    const float mouseX = p.mouseX;
    const float mouseY = p.mouseY;
    // Nothing under a dialog may show hover.
    if (app.modal != ModalKind::None) p.mouseX = p.mouseY = -1;

    canvas::beginFieldFrame();
    p.fillRoundRect(Rect{0, 0, W, H}, colors::kPage, 0);
    paintSidebar(p, H, logo);
    paintHeader(p, W);
    paintContent(p, clip, W, H);
    if (app.playbackOpen) paintBottomBar(p, W, H);
    if (app.suggestionsOpen && !app.suggestions.empty() && app.modal == ModalKind::None) {
        paintSuggestions(p);
    }
    if (app.userMenuOpen) paintUserMenu(p, W, H);

    p.mouseX = mouseX;
    p.mouseY = mouseY;
    pages::paintModalAndToast(p, W, H);
    canvas::endFieldFrame();
    canvas::finishPaint(p);
}

void paintLoginDialogLayer(PagePainter& p, float W, float H) {
    canvas::beginFieldFrame();
    pages::paintModalAndToast(p, W, H);
    canvas::endFieldFrame();
    canvas::finishPaint(p);
}

}  // namespace qv
