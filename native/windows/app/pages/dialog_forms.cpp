// The form dialogs: new playlist, edit profile, change password, VIP
// purchase, movie request and coin boost. They share a box that shrinks to
// small windows, an error line and a submit button that is only clickable
// while nothing of the form is being sent.
//
// Sections: rules | bodies by kind | the common part
#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/account_ui.h"
#include "native/windows/app/shell/base/money.h"
#include "native/windows/app/shell/base/text_helpers.h"
#include "native/windows/app/shell/model/field_names.h"
#include "native/windows/app/shell/model/field_texts.h"

namespace qv::pages {

using namespace canvas;
using namespace canvas::colors;

namespace {

// Paints one form dialog, chosen by the modal kind, and decides when it can be submitted.
// paintFormDialog takes the nominal size, draws the frame and hands the box and a running y to the
// body for that kind; the body leaves y where the error line may go. The submit button hangs from
// the box's bottom edge instead. Its label, colour and enabled state are worked out again at each
// paint from the app state and the shared field texts, so typing or a balance change shows at the
// next paint.
std::string money(int64_t cents) { return "¥" + formatCents(cents); }

std::string field(const char* name) { return fieldTexts().text(name); }

// A request id of 1 or more means an existing request is being changed; otherwise the dialog
// creates a new one. Title, height, prefill, coin row and submit rule all depend on this.
bool editingRequest(const AppState& a) { return a.page.requestId >= 1; }

// Also decides whether the submit label is bold, both when it is measured and when it is drawn.
bool goldButton(const AppState& a) {
    return a.modal == ModalKind::CoinBoost ||
           (a.modal == ModalKind::VipPurchase && purchaseShort(a));
}

// Sizes are in dip and still unscaled; paintFormDialog scales them and fits them to the window.
// The title points at a string literal, so copies stay valid.
struct Nominal {
    const char* title;
    float width, height;
};

Nominal nominalOf(const AppState& a) {
    switch (a.modal) {
        case ModalKind::NewPlaylist:
            return {"新建片单", 460, 360};
        case ModalKind::EditProfile:
            return {"编辑资料", 460, 460};
        case ModalKind::ChangePassword:
            return {"修改密码", 460, 400};
        case ModalKind::VipPurchase:
            // The extra 70 dip make room for the top-up note, which moves the content down by 60.
            return {"确认开通 VIP", 440, purchaseShort(a) ? 500.0f : 430.0f};
        case ModalKind::MovieRequest:
            return editingRequest(a) ? Nominal{"编辑求片", 560, 520}
                                     : Nominal{"申请求片", 560, 660};
        // Coin boost is the default both here and in paintFormDialog, so a new modal kind needs
        // its own case in each or it shows up as a coin boost.
        default:
            return {"投金币 · 加鸡腿", 420, 340};
    }
}

}  // namespace

// ---- rules -----------------------------------------------------------------------------

// The purchase action keeps the chosen plan in the dialog's page slot.
const JsonValue& purchasePlan(const AppState& state) { return state.page.data3; }

// The single test for a balance below the plan's price. The box height, note, button colour and
// label all use it, which keeps them in agreement.
bool purchaseShort(const AppState& state) {
    return state.shortfallUnits(purchasePlan(state).member("price").asNumber()) > 0;
}

// Skips leading blanks, takes one optional sign and stops at the first other character: " 12abc"
// gives 12, "-5" gives -5 and "abc" gives 0.
int32_t leadingInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    // The increment consumes the sign whether it is plus or minus; only a minus sets the flag.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // The cap is one above the int32 maximum so that, once negated, it lands exactly on the
        // minimum. A long digit run ends at 2147483647, or at -2147483648 with a minus, and value
        // * 10 cannot overflow 64 bits.
        value = std::min<int64_t>(value * 10 + (text[i] - '0'),
                                  int64_t{std::numeric_limits<int32_t>::max()} + 1);
    }
    if (negative) value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

std::string formSubmitLabel(const AppState& a) {
    switch (a.modal) {
        case ModalKind::MovieRequest:
            return a.formBusy ? "提交中…" : editingRequest(a) ? "保存" : "提交申请";
        case ModalKind::CoinBoost:
            return a.formBusy ? "处理中…"
                              : "确认投入 " + std::to_string(a.page.boostCoins) + " 金币";
        case ModalKind::VipPurchase:
            // The shortfall is tested before the busy flag, so a purchase that needs a top-up
            // keeps its label while sending; the other kinds show the busy text first.
            return purchaseShort(a) ? "充值并开通" : a.formBusy ? "处理中…" : "确认支付";
        default:
            return a.formBusy ? "处理中…" : "确定";
    }
}

// Only the movie request is checked field by field. The other kinds can be submitted whenever
// nothing is being sent, whatever their fields hold.
bool formSubmitEnabled(const AppState& a) {
    if (a.formBusy) return false;
    if (a.modal != ModalKind::MovieRequest) return true;
    // These are the three rows marked with an asterisk in paintMovieRequest, and the two must stay
    // in step. Text made only of blanks counts as empty after trimming.
    for (const char* name : {fields::kRequestTitle, fields::kRequestYear, fields::kRequestRegion}) {
        if (trimCopy(field(name)).empty()) return false;
    }
    // Editing skips the coin check because its dialog has no coin row. For a new request with a
    // minimum of 5, "5" passes, while "4" and an empty field, read as 0, do not.
    if (!editingRequest(a) && a.minRequestCoins > 0) {
        return leadingInteger(field(fields::kRequestCoins)) >= a.minRequestCoins;
    }
    return true;
}

// ---- bodies by kind ----------------------------------------------------------------------

namespace {

// Passes y through both calls without moving it here, so the spacing of stacked rows comes from
// those two calls.
void labelledRow(PagePainter& p, const Rect& box, float& y, const char* label, const char* name,
                 bool password, const char* placeholder) {
    p.drawFieldLabel(box, y, label);
    p.drawInputRow(box.x, box.width, y, name, password, placeholder);
}

void paintNewPlaylist(PagePainter& p, const Rect& box, float& y) {
    labelledRow(p, box, y, "名称", fields::kPlaylistTitle, false, "");
    labelledRow(p, box, y, "简介", fields::kPlaylistDescription, false, "");
    // The link text states the current setting rather than what a click will do.
    paintDialogLink(p, Rect{box.x + p.dip(24), y, p.dip(180), p.dip(24)},
                    p.app->page.playlistPublic ? "公开片单：开" : "公开片单：关",
                    Action(ActionKind::ToggleOption, 0, 0, "public"), regions::kPublicSwitch);
    // The 24 dip link plus a 12 dip gap before whatever follows.
    y += p.dip(36);
}

void paintEditProfile(PagePainter& p, const Rect& box, float& y) {
    labelledRow(p, box, y, "昵称", fields::kProfileNickname, false, "");
    labelledRow(p, box, y, "邮箱", fields::kProfileEmail, false, "");
    labelledRow(p, box, y, "QQ", fields::kProfileQq, false, "");
    labelledRow(p, box, y, "头像地址", fields::kProfileAvatar, false, "https://");
}

void paintChangePassword(PagePainter& p, const Rect& box, float& y) {
    labelledRow(p, box, y, "当前密码", fields::kOldPassword, true, "");
    labelledRow(p, box, y, "新密码", fields::kNewPassword, true, "至少 6 位");
    labelledRow(p, box, y, "确认新密码", fields::kNewPasswordAgain, true, "");
}

void paintPurchaseRow(PagePainter& p, const Rect& card, float y, std::string_view label,
                      std::string_view value) {
    p.drawText(Rect{card.x + p.dip(14), y, p.dip(110), p.dip(22)}, label, kGrey, p.dip(14));
    // The value column starts where the label column ends, at 124 dip, and stops 14 dip inside the
    // card's right edge, mirroring the label's inset.
    p.drawTextAligned(Rect{card.x + p.dip(124), y, card.width - p.dip(138), p.dip(22)}, value,
                      kLight, p.dip(14), 2, true);
}

void paintVipPurchase(PagePainter& p, const Rect& box, float& y) {
    const AppState& a = *p.app;
    const JsonValue& plan = purchasePlan(a);
    // Price and balance become whole cents, so the subtraction below is exact integer arithmetic.
    int64_t price = centsOf(plan.member("price").asNumber());
    int64_t balance = a.balanceCents();
    // This body places its parts from the box's top and ignores the incoming y, which is set again
    // below the card.
    p.drawText(Rect{box.x + p.dip(24), box.y + p.dip(64), box.width - p.dip(48), p.dip(20)},
               "请确认以下订单信息", kGrey, p.dip(13));
    Rect card{box.x + p.dip(24), box.y + p.dip(92), box.width - p.dip(48), p.dip(176)};
    p.fillRoundRect(card, kPage, p.dip(12));
    float y1 = card.y + p.dip(14);
    paintPurchaseRow(
        p, card, y1, "套餐类型",
        plan.member("groupName").asString() + " - " + plan.member("durationName").asString());
    float y2 = y1 + p.dip(32);
    paintPurchaseRow(p, card, y2, "支付金额", money(price));
    float divider = y2 + p.dip(30);
    p.fillRoundRect(Rect{card.x + p.dip(14), divider, card.width - p.dip(28), 1}, kBorder, 0);
    float y3 = divider + p.dip(12);
    paintPurchaseRow(p, card, y3, "当前余额", money(balance));
    // The remaining balance is held at zero: a price of 3000 cents against a balance of 1250 shows
    // 0, not -1750.
    paintPurchaseRow(p, card, y3 + p.dip(32), "支付后余额",
                     money(std::max<int64_t>(balance - price, 0)));
    y = card.y + card.height + p.dip(12);

    if (purchaseShort(a)) {
        // The shortfall is a whole number of currency units, not cents, so it is printed directly
        // instead of going through money().
        int64_t need = a.shortfallUnits(plan.member("price").asNumber());
        Rect note{box.x + p.dip(24), y, box.width - p.dip(48), p.dip(52)};
        p.fillRoundRect(note, rgb(0xF59E0B, 31), p.dip(12));
        p.strokeRoundRect(note, rgb(0xF59E0B, 89), p.dip(12), 1);
        p.drawText(Rect{note.x + p.dip(12), note.y + p.dip(6), note.width - p.dip(24),
                        note.height - p.dip(12)},
                   "余额不足，还需充值 ¥" + std::to_string(need) + "，充值成功后将自动开通 VIP",
                   kAmberText, p.dip(13), false, true);
        // The note's 52 dip plus an 8 dip gap.
        y += p.dip(60);
    }
}

void paintMovieRequest(PagePainter& p, const Rect& box, float& y) {
    AppState& a = *p.app;
    bool editing = editingRequest(a);
    if (a.page.dialogPrefill) {
        // Filled once per opening; from then on the fields are the user's.
        const JsonValue& request = a.page.data2;
        // The first entry names std::pair so the element type can be deduced; the braced entries
        // after it convert to that type.
        for (auto [name, key] : {std::pair{fields::kRequestTitle, "title"},
                                 {fields::kRequestDescription, "description"},
                                 {fields::kRequestYear, "year"},
                                 {fields::kRequestRegion, "region"},
                                 {fields::kRequestDirector, "director"},
                                 {fields::kRequestActors, "actors"}}) {
            // A new request writes empty texts on purpose: the field store is shared and may still
            // hold what an earlier opening left there.
            fieldTexts().setText(name, editing ? request.member(key).asString() : std::string());
        }
        // The coin field starts at the minimum, so the coin rule in formSubmitEnabled is already
        // met. A negative minimum is written as 0.
        if (!editing)
            fieldTexts().setText(fields::kRequestCoins,
                                 std::to_string(std::max(a.minRequestCoins, 0)));
        // Without this reset the next paint would overwrite what the user has typed.
        a.page.dialogPrefill = false;
    }

    labelledRow(p, box, y, "影片名称 *", fields::kRequestTitle, false, "请输入影片名称");
    labelledRow(p, box, y, "影片描述", fields::kRequestDescription, false, "");

    // Year and region share a row: 24 dip margins on both sides and a 12 dip gap leave 250 dip
    // each in a 560 dip box.
    float cw = (box.width - p.dip(48) - p.dip(12)) / 2;
    float x1 = box.x + p.dip(24);
    float x2 = x1 + cw + p.dip(12);
    p.drawText(Rect{x1, y, cw, p.dip(18)}, "年份 *", kSecondary, p.dip(12));
    p.drawText(Rect{x2, y, cw, p.dip(18)}, "国家/地区 *", kSecondary, p.dip(12));
    p.drawInputBox(Rect{x1, y + p.dip(20), cw, p.dip(36)}, fields::kRequestYear, false,
                   "如：2023 或 2020-2023");
    p.drawInputBox(Rect{x2, y + p.dip(20), cw, p.dip(36)}, fields::kRequestRegion, false,
                   "如：美国、中国");
    // Covers the 20 dip label offset, the 36 dip input and a 10 dip gap, since the boxes drawn
    // directly above do not move y.
    y += p.dip(66);

    labelledRow(p, box, y, "导演", fields::kRequestDirector, false, "如：克里斯托弗·诺兰");
    labelledRow(p, box, y, "主演", fields::kRequestActors, false, "多位主演用逗号分隔");

    if (!editing) {
        labelledRow(p, box, y, "消耗金币", fields::kRequestCoins, false,
                    a.minRequestCoins > 0 ? "最低金币见说明" : "金币数量");
        std::string coin = trimCopy(a.profile.member("coin").asString());
        std::string note =
            "金币从账户扣除，越多越优先处理。电视剧季数多需要的金币越多，建议 1 集 1 "
            "金币。当前金币 " +
            (coin.empty() ? std::string("0") : coin) + "。";
        float width = box.width - p.dip(48);
        // The note takes its measured height, up to 48 dip, and y advances by that height.
        float h = std::min(p.measureWrapped(note, p.dip(12), width), p.dip(48));
        p.drawText(Rect{box.x + p.dip(24), y, width, h + 1}, note, kGrey, p.dip(12), false, true);
        y += h + p.dip(8);
    }
}

void paintCoinStepButton(PagePainter& p, const Rect& r, std::string_view glyph, int32_t step,
                         int32_t id) {
    p.fillRoundRect(r, kPage, p.dip(8));
    p.strokeRoundRect(r, kBorder, p.dip(8), 1);
    p.drawTextCentered(r, glyph, kLight, p.dip(18), true);
    // A last argument of 1 marks the amount as a step to add; the preset chips pass 0 with an
    // absolute amount. No lower limit is applied here.
    p.appendRegion(r, Action(ActionKind::SetBoostCoins, step, 1), id);
}

// Like the purchase body, it measures everything from the box's top and only sets y at the end.
void paintCoinBoost(PagePainter& p, const Rect& box, float& y) {
    const AppState& a = *p.app;
    p.drawText(Rect{box.x + p.dip(24), box.y + p.dip(64), box.width - p.dip(48), p.dip(36)},
               a.page.data2.member("title").asString(), kSecondary, p.dip(13), false, true);
    p.drawText(Rect{box.x + p.dip(24), box.y + p.dip(104), box.width - p.dip(48), p.dip(18)},
               "投入金币数量（最少 2 个）", kGrey, p.dip(12));
    float y0 = box.y + p.dip(128);
    Rect minus{box.x + p.dip(24), y0, p.dip(36), p.dip(36)};
    Rect plus{box.x + box.width - p.dip(60), y0, p.dip(36), p.dip(36)};
    // The minus button can use the cancel id because paintFormDialog draws a cancel button only
    // for the VIP purchase, so the two never share a dialog.
    paintCoinStepButton(p, minus, "\u2212", -1, regions::kFormCancel);
    paintCoinStepButton(p, plus, "+", 1, regions::kCoinPlus);
    p.drawTextCentered(Rect{minus.x + p.dip(36), y0, plus.x - minus.x - p.dip(36), p.dip(36)},
                       std::to_string(a.page.boostCoins), kAmberText, p.dip(22), true);

    float x = box.x + p.dip(24);
    for (int32_t n : {2, 6, 10, 30}) {
        std::string label = std::to_string(n);
        Rect chip{x, y0 + p.dip(46), p.measureText(label, p.dip(13), true) + p.dip(24), p.dip(30)};
        // A chip lights up whenever the amount equals its value, even if the step buttons led
        // there.
        bool on = a.page.boostCoins == n;
        p.fillRoundRect(chip, on ? rgb(0xF59E0B, 41) : kPage, p.dip(8));
        p.strokeRoundRect(chip, on ? rgb(0xF59E0B, 128) : kBorder, p.dip(8), 1);
        p.drawTextCentered(chip, label, on ? kAmberText : kSecondary, p.dip(13), true);
        // The region is indexed by the amount itself, not by the chip's position, so the id range
        // must reach the largest preset, 30.
        p.appendRegion(chip, Action(ActionKind::SetBoostCoins, n, 0), regions::kCoinPresets[n]);
        x += chip.width + p.dip(8);
    }
    p.drawText(Rect{box.x + p.dip(24), y0 + p.dip(86), box.width - p.dip(48), p.dip(32)},
               "确认后从金币余额扣除，投入越多这条求片排名越靠前。", kGrey, p.dip(12), false, true);
    y = y0 + p.dip(122);
}

}  // namespace

// ---- the common part -----------------------------------------------------------------------

void paintFormDialog(PagePainter& p, float clientWidth, float clientHeight) {
    const AppState& a = *p.app;
    Nominal n = nominalOf(a);
    // Rows keep their places when a small window shrinks the box.
    float w = std::min(clientWidth - p.dip(40), p.dip(n.width));
    float h = std::min(clientHeight - p.dip(40), p.dip(n.height));
    // Centred, but never closer than 24 dip to the top. At scale 1, a 340 high box in a 500 high
    // window starts at 80; in a 300 high window it shrinks to 260 and starts at 24 instead of 20.
    Rect box{(clientWidth - w) / 2, std::max((clientHeight - h) / 2, p.dip(24)), w, h};
    paintModalFrame(p, clientWidth, clientHeight, box, n.title, true);

    float y = box.y + p.dip(64);
    switch (a.modal) {
        case ModalKind::NewPlaylist:
            paintNewPlaylist(p, box, y);
            break;
        case ModalKind::EditProfile:
            paintEditProfile(p, box, y);
            break;
        case ModalKind::ChangePassword:
            paintChangePassword(p, box, y);
            break;
        case ModalKind::VipPurchase:
            paintVipPurchase(p, box, y);
            break;
        case ModalKind::MovieRequest:
            paintMovieRequest(p, box, y);
            break;
        default:
            paintCoinBoost(p, box, y);
            break;
    }

    // The error goes directly below the body; it does not shift the button, which is placed from
    // the box's bottom.
    if (!a.formError.empty()) {
        p.drawText(Rect{box.x + p.dip(24), y, box.width - p.dip(48), p.dip(20)}, a.formError,
                   kErrorRed, p.dip(12));
        y += p.dip(24);
    }

    bool gold = goldButton(a);
    bool enabled = formSubmitEnabled(a);
    std::string label = formSubmitLabel(a);
    // Measured with the same bold flag used for drawing, so the padding holds for both styles;
    // short labels still get 116 dip.
    float bw = std::max(p.measureText(label, p.dip(13), gold) + p.dip(32), p.dip(116));
    Rect button{box.x + box.width - p.dip(24) - bw, box.y + box.height - p.dip(64), bw, p.dip(36)};
    uint32_t fillAlpha = enabled ? 255 : 120;
    uint32_t textAlpha = enabled ? 255 : 160;
    p.fillRoundRect(button, gold ? rgb(0xF5C451, fillAlpha) : rgb(0xFF4081, fillAlpha), p.dip(8));
    p.drawTextCentered(button, label, gold ? rgb(0x3A2A00, textAlpha) : rgb(0xFFFFFF, textAlpha),
                       p.dip(13), gold);
    // A disabled button is drawn faded but gets no region, so a click on it cannot submit.
    if (enabled) p.appendRegion(button, Action(ActionKind::SubmitDialog), regions::kFormSubmit);

    if (a.modal == ModalKind::VipPurchase) {
        // Sits left of the submit button: 84 dip wide with a 12 dip gap, hence the 96. Its region
        // is added even while the form is busy.
        Rect cancel{button.x - p.dip(96), button.y, p.dip(84), p.dip(36)};
        p.fillRoundRect(cancel, kCard, p.dip(8));
        p.strokeRoundRect(cancel, kBorder, p.dip(8), 1);
        p.drawTextCentered(cancel, "取消", kLight, p.dip(13));
        p.appendRegion(cancel, Action(ActionKind::CancelDialog), regions::kFormCancel);
    }
}

}  // namespace qv::pages
