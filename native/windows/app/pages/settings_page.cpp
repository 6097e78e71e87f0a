// The settings page: the player and danmaku cards edit the settings draft,
// the about card shows the installation, and the buttons save the draft,
// restore the defaults or check for an update. The page only paints; every
// control's action changes the draft or runs the save.
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>
#include <cmath>

#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/account_ui.h"
#include "native/windows/app/pages/blocks.h"
#include "native/windows/app/pages/page_loads.h"
#include "native/windows/app/pages/page_replies.h"
#include "native/windows/app/pages/page_table.h"
#include "native/windows/app/pages/settings_page.h"
#include "native/windows/app/shell/base/workers.h"
#include "native/windows/app/shell/model/request_layer.h"

namespace qv::pages {

using namespace canvas;
using namespace canvas::colors;

namespace {

// The geometry the page's blocks share, in content coordinates.
struct SettingsLayout {
    // Bound by reference, so every helper below draws and records regions on the page's own
    // painter.
    PagePainter& p;
    float left, width, innerLeft, innerRight;
    // The top of the next block. It starts as a copy of the painter's cursorY, and
    // paintSettingsPage copies the final value back.
    float y;

    Rect at(float x, float top, float w, float h) const { return p.contentRect(x, top, w, h); }

    // Paints the card before its rows so that they land on top of it, which is why the caller must
    // know the height of the rows in advance. Of the extra 64 dip, 46 go above the rows (18
    // padding, 28 title) and 18 below them.
    void section(const char* title, float contentHeight) {
        Rect card = at(left, y, width, contentHeight + p.dip(64));
        p.fillRoundRect(card, kCard, p.dip(12));
        p.strokeRoundRect(card, kBorder, p.dip(12), 1);
        y += p.dip(18);
        p.drawText(at(innerLeft, y, innerRight - innerLeft, p.dip(24)), title, kLight, p.dip(16),
                   true);
        y += p.dip(28);
    }

    // A labelled row; returns it in window coordinates.
    Rect label(const char* text, const std::string& hint) {
        // An empty hint gives the 52 dip row, any other text the 66 dip row. The heights passed to
        // section() are sums of these, so changing one here means changing those too.
        bool hinted = !hint.empty();
        float h = p.dip(hinted ? 66 : 52);
        float w = innerRight - innerLeft;
        p.drawText(at(innerLeft, y + p.dip(hinted ? 12 : 16), w, p.dip(20)), text, kLight,
                   p.dip(14), true);
        if (hinted) p.drawText(at(innerLeft, y + p.dip(36), w, p.dip(18)), hint, kGrey, p.dip(12));
        p.fillRoundRect(at(innerLeft, y + h - p.dip(1), w, p.dip(1)), rgb(0x2A3142, 153), 0);
        // Taken before y moves on, so the rectangle is the row just painted and not the next one.
        Rect row = at(innerLeft, y, w, h);
        y += h;
        return row;
    }

    // The whole row is the click target, not just the switch. The key travels in the action and
    // tells the handler which option to flip.
    void toggle(const char* text, const char* hint, bool on, const char* key, int32_t id) {
        Rect row = label(text, hint);
        bool hot = p.hovered(row);
        Rect track{p.windowX(innerRight) - p.dip(38), row.y + row.height / 2 - p.dip(11), p.dip(38),
                   p.dip(22)};
        Color fill = on ? (hot ? kPinkHover : kPink) : (hot ? kGrey : kBorder);
        p.fillRoundRect(track, fill, p.dip(11));
        // The 18 dip knob keeps a 2 dip margin in the 38 dip track: off starts at 2, on starts at
        // 18 and ends at 36.
        p.fillRoundRect(
            Rect{track.x + p.dip(on ? 18 : 2), track.y + p.dip(2), p.dip(18), p.dip(18)}, kWhite,
            p.dip(9));
        p.addRegion(row, Action(ActionKind::ToggleOption, 0, 0, key), id);
    }

    void infoRow(const char* text, const std::string& value) {
        p.drawText(at(innerLeft, y, p.dip(80), p.dip(32)), text, kGrey, p.dip(13));
        p.drawText(at(innerLeft + p.dip(94), y, innerRight - innerLeft - p.dip(94), p.dip(32)),
                   value, kLight, p.dip(13));
        y += p.dip(32);
    }

    // Chips from the right end of the row just painted, first to last.
    template <typename Chip>
    void chips(const std::vector<Chip>& list) {
        // The list runs right to left, so a list in descending order reads ascending on screen.
        // The top, 40 dip above y, lies 12 dip into a 52 dip row; call this straight after label()
        // with an empty hint.
        float x = innerRight;
        float top = y - p.dip(40);
        for (const Chip& c : list) {
            float w = p.measureText(c.label, p.dip(13)) + p.dip(24);
            x -= w;
            p.drawChipAt(x, top, c.label, c.selected, c.action, c.id);
            x -= p.dip(6);
        }
    }
};

// What chips() needs of an entry. As chips() is a template, this type may be declared after it.
struct ChipSpec {
    std::string label;
    bool selected;
    Action action;
    int32_t id;
};

}  // namespace

void paintSettingsPage(PagePainter& p) {
    const AppState& a = *p.app;
    const UiState& d = a.page;
    // Where this page's regions begin, so that the clipping at the end starts with them and not
    // with regions recorded earlier.
    std::size_t first = p.regions.size();
    float width = std::min(p.dip(960), p.width);
    // Centres the column once the window is wider than 960 dip: at a width of 1200 it starts at
    // 120.
    float left = (p.width - width) / 2;
    SettingsLayout s{p, left, width, left + p.dip(18), left + width - p.dip(18), p.cursorY};

    p.drawText(s.at(left, s.y, width, p.dip(32)), "设置", kLight, p.dip(22), true);
    s.y += p.dip(60);

    // The content is 236 dip: two hinted rows of 66 and two plain rows of 52. Adding a row means
    // raising this number.
    s.section("播放器", p.dip(236));
    s.toggle("硬件解码", "4K 内容建议开启，画面异常时可关闭", d.draftHardwareDecode,
             "hardware_decode", regions::kSettingSwitches[0]);
    s.label("默认清晰度", "");
    std::vector<ChipSpec> quality;
    // The third value picks the region id, which rises with the resolution although the list
    // starts with the highest one.
    for (auto [label, value, i] :
         {std::tuple{"4K", "2160", 2}, {"1080P", "1080", 1}, {"720P", "720", 0}}) {
        quality.push_back({label, d.draftDefaultQuality == value,
                           Action(ActionKind::SetDefaultQuality, 0, 0, value),
                           regions::kQualityChips[i]});
    }
    s.chips(quality);
    s.toggle("自动连播", "", d.draftAutoPlayNext, "auto_play_next", regions::kSettingSwitches[1]);
    s.toggle("记忆播放进度", "登录后从上次观看位置继续", d.draftResumePlayback, "resume_playback",
             regions::kSettingSwitches[2]);

    // Steps over the card's 18 dip bottom padding and leaves a 28 dip gap before the next card.
    s.y += p.dip(46);
    s.section("弹幕", p.dip(170));
    s.toggle("默认开启弹幕", "", d.draftDanmakuEnabled, "danmaku_enabled",
             regions::kSettingSwitches[3]);
    s.label("弹幕字号", "");
    std::vector<ChipSpec> sizes;
    // The size itself is the index into the id range, so 36 takes the id 36 places after the
    // first. A draft size outside this list leaves all five chips unselected.
    for (int32_t n : {36, 30, 26, 22, 18}) {
        sizes.push_back({std::to_string(n), d.draftDanmakuFontSize == n,
                         Action(ActionKind::SetDanmakuFontSize, n), regions::kFontSizeChips[n]});
    }
    s.chips(sizes);
    Rect row = s.label("弹幕不透明度", std::to_string(d.draftDanmakuOpacity) + "%");
    float right = p.windowX(s.innerRight);
    // Half of the 66 dip row; the percentage is never empty, so this row has the hinted height.
    float mid = row.y + p.dip(33);
    Rect slider{right - p.dip(240), mid - p.dip(14), p.dip(240), p.dip(28)};
    float trackLeft = right - p.dip(232);
    p.fillRoundRect(Rect{trackLeft, mid - p.dip(2), p.dip(224), p.dip(4)}, rgb(0x6B7284, 150),
                    p.dip(2));
    float opacity = static_cast<float>(std::clamp(d.draftDanmakuOpacity, 20, 100));
    // Maps 20 to 100 percent onto the 224 dip track: 60 gives 40 / 80 * 224 = 112 dip. The clamp
    // above keeps the knob on the track whatever the draft holds.
    float knob = trackLeft + (opacity - 20) / 80 * p.dip(224);
    if (knob - trackLeft > 0) {
        DrawingName named(p, "opacity fill");
        p.fillRoundRect(Rect{trackLeft, mid - p.dip(2), knob - trackLeft, p.dip(4)}, kPink,
                        p.dip(2));
    }
    // The hover halo goes down before the white knob, which would otherwise be tinted by it.
    if (p.hovered(slider)) {
        p.fillRoundRect(Rect{knob - p.dip(12), mid - p.dip(12), p.dip(24), p.dip(24)},
                        rgb(0xFF4081, 50), p.dip(12));
    }
    p.fillRoundRect(Rect{knob - p.dip(8), mid - p.dip(8), p.dip(16), p.dip(16)}, kWhite, p.dip(8));
    p.addRegion(slider, Action(ActionKind::SetDanmakuOpacity), regions::kOpacitySlider);

    s.y += p.dip(46);
    s.section("关于", p.dip(164));
    const JsonValue& env = a.env;
    s.infoRow("版本", env.member("app_version").asString());
    s.infoRow("平台", env.member("platform").asString() + " / " + env.member("arch").asString());
    s.infoRow("设备 ID", env.member("device_id").asString());
    s.infoRow("设备名", env.member("device_name").asString());
    s.y += p.dip(6);
    p.drawButton(s.innerLeft, s.y, p.dip(84), p.dip(30), "关于我们", ButtonStyle::Normal,
                 Action(ActionKind::OpenAbout), regions::kAboutUs);
    // A second check while one runs is refused by the bootstrap itself.
    p.drawButton(s.innerLeft + p.dip(94), s.y, p.dip(84), p.dip(30),
                 a.bootstrapRunning ? "检查中…" : "检查更新", ButtonStyle::Normal,
                 Action(ActionKind::CheckUpdate), regions::kCheckUpdate);

    // The y of the two small buttons was not advanced, so this step covers their 30 dip, the 18
    // dip padding and the 28 dip gap.
    s.y += p.dip(76);
    p.drawButton(left, s.y, p.dip(100), p.dip(42), "保存设置", ButtonStyle::Primary,
                 Action(ActionKind::SaveSettings), regions::kSaveSettings);
    p.drawButton(left + p.dip(110), s.y, p.dip(100), p.dip(42), "恢复默认", ButtonStyle::Normal,
                 Action(ActionKind::ResetSettings), regions::kResetSettings);
    s.y += p.dip(42);
    p.cursorY = s.y;
    p.clipRegionsToView(first);
}

// ---- the page's load ----------------------------------------------------------------

namespace {

void onEnvLoaded(AppState* state, int32_t generation, const std::string& text) {
    // A reply to an earlier generation is dropped whole: neither env nor the picture changes.
    if (generation != state->page.pageGeneration) return;
    state->env = parseJson(text);
    state->repaint();
}

}  // namespace

void loadSettingsPage(AppState& s) {
    s.page.pageLoading = false;
    AppState* state = &s;
    // Read here and not in the worker, so the reply is matched against the generation that asked
    // for it. The worker only passes the state pointer along, and the state must outlive both
    // lambdas.
    int32_t g = s.page.pageGeneration;
    runAsync([state, g] {
        std::string text = takeCoreString(coreApi().qv_env());
        postToUi([state, g, text] { onEnvLoaded(state, g, text); });
    });
}

}  // namespace qv::pages
