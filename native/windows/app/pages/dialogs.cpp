// The modal dialogs of the main window: the dispatch by kind, the common
// frame and text link, and the login, registration and password-reset
// dialog. Everything is drawn from the state and the named fields on every
// paint; the dialogs keep nothing of their own.
//
// Sections: dispatch | frame and link | login dialog
#include <algorithm>
#include <string>

#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/account_ui.h"
#include "native/windows/app/pages/page_table.h"
#include "native/windows/app/shell/model/field_names.h"

namespace qv::pages {

using namespace canvas;
using namespace canvas::colors;

// ---- dispatch ------------------------------------------------------------------------------

void paintModal(PagePainter& p, float clientWidth, float clientHeight) {
    // The six form kinds share one painter. A kind not listed here paints nothing at all, not even
    // the backdrop, so a new dialog needs its own case.
    switch (p.app->modal) {
        case ModalKind::Login:
            paintLoginDialog(p, clientWidth, clientHeight);
            break;
        case ModalKind::NewPlaylist:
        case ModalKind::EditProfile:
        case ModalKind::ChangePassword:
        case ModalKind::VipPurchase:
        case ModalKind::MovieRequest:
        case ModalKind::CoinBoost:
            paintFormDialog(p, clientWidth, clientHeight);
            break;
        case ModalKind::Confirm:
            paintConfirmDialog(p, clientWidth, clientHeight);
            break;
        case ModalKind::Update:
            paintUpdateDialog(p, clientWidth, clientHeight);
            break;
        default:
            break;
    }
}

// ---- frame and link ----------------------------------------------------------------------

Rect paintModalFrame(PagePainter& p, float clientWidth, float clientHeight, const Rect& box,
                     std::string_view title, bool closable) {
    Rect client{0, 0, clientWidth, clientHeight};
    p.fillRoundRect(client, rgb(0x000000, 150), 0);
    // The backdrop is registered even when the dialog cannot be closed, then with an empty action,
    // so its region is there but cancels nothing.
    p.appendRegion(client, closable ? Action(ActionKind::CancelDialog) : Action(),
                   regions::kDialogBackdrop);

    p.fillRoundRect(box, kDialogFill, p.dip(16));
    p.strokeRoundRect(box, kBorder, p.dip(16), 1);
    // The box has a region of its own with an empty action, so a click that lands on it carries no
    // cancel, unlike one on the backdrop. Callers append their controls after this call, which
    // keeps regions in drawing order.
    p.appendRegion(box, Action(), regions::kDialogBox);

    // The title ends 46 dip before the right edge, and the close icon starts at 40, so a long
    // title stays clear of it.
    p.drawText(Rect{box.x + p.dip(24), box.y + p.dip(16), box.width - p.dip(70), p.dip(32)}, title,
               kLight, p.dip(18), true);
    if (closable) {
        float x = box.x + box.width - p.dip(40);
        float y = box.y + p.dip(18);
        p.drawNavIcon("close", x, y, p.dip(20), kGrey);
        p.appendRegion(Rect{x, y, p.dip(20), p.dip(20)}, Action(ActionKind::CancelDialog),
                       regions::kDialogClose);
    }
    return box;
}

void paintDialogLink(PagePainter& p, const Rect& r, std::string_view text, Action action,
                     int32_t id) {
    const AppState& a = *p.app;
    // Switching the login mode is blocked while a submit or an e-mail code is under way: the text
    // is drawn faded and gets no region. Links with other actions, such as the update dialog's
    // recheck, ignore these flags.
    if (action.kind == ActionKind::SetLoginMode && (a.submitting || a.sendingCode)) {
        p.drawText(r, text, rgb(0xA7ADBD, 140), p.dip(13));
        return;
    }
    p.drawText(r, text, p.hovered(r) ? kPink : kSecondary, p.dip(13));
    p.appendRegion(r, std::move(action), id);
}

// ---- login dialog ------------------------------------------------------------------------

namespace {

// One row of the login dialog as plain pointers to constant text; nothing is owned. The field name
// is the key for both the input box and the error lookup.
struct LoginRow {
    const char* field;
    const char* label;
    const char* placeholder;
    bool password;
    bool narrow;  // leaves room for the e-mail code button
};

// The rows of each mode, in placing (and Tab) order.
std::vector<LoginRow> loginRows(LoginMode mode) {
    switch (mode) {
        case LoginMode::Register:
            return {{fields::kLoginUser, "用户名", "4–30 位英文字母或数字", false, false},
                    {fields::kLoginEmail, "邮箱", "请输入邮箱地址", false, true},
                    {fields::kLoginCode, "邮箱验证码", "请输入 6 位数字验证码", false, false},
                    {fields::kLoginPass, "密码", "至少 6 个字符", true, false},
                    {fields::kLoginConfirm, "确认密码", "请再次输入密码", true, false}};
        case LoginMode::Reset:
            return {{fields::kLoginEmail, "注册邮箱", "请输入邮箱地址", false, true},
                    {fields::kLoginCode, "邮箱验证码", "请输入 6 位数字验证码", false, false},
                    {fields::kLoginPass, "新密码", "至少 6 个字符", true, false},
                    {fields::kLoginConfirm, "确认新密码", "请再次输入密码", true, false}};
        default:
            return {{fields::kLoginUser, "用户名或邮箱", "请输入用户名或邮箱地址", false, false},
                    {fields::kLoginPass, "密码", "请输入密码", true, false}};
    }
}

// Heights in dip, to be kept in step with loginRows: Register has one row more than Reset and is
// 66 taller. The submit button hangs from the bottom edge, so an added row without added height
// would run into it.
float loginHeight(LoginMode mode) {
    return mode == LoginMode::Register ? 520 : mode == LoginMode::Reset ? 454 : 350;
}

const char* loginTitle(LoginMode mode) {
    return mode == LoginMode::Register ? "创建新账号"
           : mode == LoginMode::Reset  ? "找回密码"
                                       : "欢迎回来";
}

const char* loginSubmitLabel(LoginMode mode, bool submitting) {
    switch (mode) {
        case LoginMode::Register:
            return submitting ? "注册中…" : "立即注册";
        case LoginMode::Reset:
            return submitting ? "重置中…" : "重置密码";
        default:
            return submitting ? "登录中…" : "登录";
    }
}

// One labelled field with its hint, error outline and, for passwords, the
// show/hide toggle; advances y by the row.
void paintLoginField(PagePainter& p, const LoginRow& row, float left, float rowWidth, float& y) {
    const AppState& a = *p.app;
    // A field without an entry in fieldErrors is valid as far as painting goes. A recorded error
    // takes the hint's place, so the username check result shows only when there is none.
    auto found = a.fieldErrors.find(row.field);
    std::string err = found == a.fieldErrors.end() ? std::string() : found->second;
    std::string hint = err;
    Color hintColor = kErrorRed;
    // The Login mode uses the same user field, so the mode has to be tested too. The string_view
    // makes this a comparison of text rather than of pointers.
    if (err.empty() && a.loginMode == LoginMode::Register &&
        std::string_view(row.field) == fields::kLoginUser) {
        if (a.usernameCheck == UsernameCheckState::Checking) {
            hint = "正在检测…";
            hintColor = kSecondary;
        } else if (a.usernameCheck == UsernameCheckState::Available) {
            hint = "用户名可用";
            hintColor = kGreen;
        }
    }
    p.drawTextAligned(Rect{left + p.dip(100), y, rowWidth - p.dip(100), p.dip(18)}, hint, hintColor,
                      p.dip(12), 2);
    // drawFieldLabel is given the dialog's box, not the row, so the 24 dip margins are added back:
    // with a 428 dip box the row is 380 wide, and 380 + 48 is 428 again. Only x and width are
    // filled in.
    Rect dialog{left - p.dip(24), 0, rowWidth + p.dip(48), 0};
    p.drawFieldLabel(dialog, y, row.label);

    // A narrow row gives up 116 dip: 108 for the code button and 8 for the gap.
    Rect input{left, y, row.narrow ? rowWidth - p.dip(116) : rowWidth, p.dip(36)};
    p.drawInputBox(input, row.field, row.password, row.placeholder);
    if (!err.empty()) p.strokeRoundRect(input, kErrorRed, p.dip(8), p.scale);

    if (row.password) {
        // The toggle lies over the last 46 dip of the input. It is placed by the full row width,
        // which fits because no password row is narrow.
        Rect toggle{left + rowWidth - p.dip(46), y, p.dip(46), p.dip(36)};
        p.drawTextCentered(toggle, a.passwordVisible ? "隐藏" : "显示",
                           p.hovered(toggle) ? kPink : kSecondary, p.dip(12));
        // Both password rows flip the one passwordVisible flag, so they show or hide together; the
        // separate ids only keep their regions apart. During a submit the word stays visible but
        // cannot be clicked.
        if (!a.submitting) {
            bool confirm = std::string_view(row.field) == fields::kLoginConfirm;
            p.appendRegion(toggle, Action(ActionKind::TogglePasswordVisible),
                           confirm ? regions::kShowConfirm : regions::kShowPassword);
        }
    }
    y += p.dip(46);
}

void paintEmailCodeButton(PagePainter& p, float left, float rowWidth, float rowTop, bool closable) {
    AppState& a = *p.app;
    // rowTop is the row's position before paintLoginField advanced y; 20 dip below it the button
    // stands beside the input, under the label line.
    Rect r{left + rowWidth - p.dip(108), rowTop + p.dip(20), p.dip(108), p.dip(36)};
    int32_t wait = a.emailCodeCooldown();
    // Three things must hold: no cooldown left, no submit or send under way (closable), and no
    // error for the e-mail field. Otherwise the button is drawn flat and gets no region, with gold
    // text during the countdown and grey in the other cases.
    bool clickable = wait == 0 && closable && a.loginFieldError(fields::kLoginEmail).empty();
    std::string label = a.sendingCode ? "发送中…"
                        : wait > 0    ? std::to_string(wait) + " 秒后重发"
                                      : "获取验证码";
    Color fill = !clickable ? kCard : p.hovered(r) ? kPinkHover : kPink;
    Color text = clickable ? kWhite : wait > 0 ? kGold : kGrey;
    p.fillRoundRect(r, fill, p.dip(8));
    p.drawTextCentered(r, label, text, p.dip(12));
    if (clickable) p.appendRegion(r, Action(ActionKind::SendEmailCode), regions::kEmailCode);
}

void paintRememberMe(PagePainter& p, float left, float rowWidth, float& y) {
    const AppState& a = *p.app;
    Rect box{left, y + p.dip(4), p.dip(16), p.dip(16)};
    if (a.rememberLogin) {
        p.fillRoundRect(box, kPink, p.dip(4));
        p.drawGlyph(u'\uE73E', box, kWhite, p.dip(11));
    } else {
        p.fillRoundRect(box, kPage, p.dip(4));
        p.strokeRoundRect(box, kGrey, p.dip(4), 1);
    }
    // The row spans the tick box and its label, so hovering or clicking either one counts.
    Rect row{left, y, p.dip(94), p.dip(24)};
    p.drawText(Rect{left + p.dip(23), y, p.dip(70), p.dip(24)}, "记住我",
               p.hovered(row) ? kLight : kSecondary, p.dip(13));
    if (!a.submitting)
        p.appendRegion(row, Action(ActionKind::ToggleRememberMe), regions::kRememberMe);
    // The number is the mode to switch to: 2 for the reset here, while the link at the bottom of
    // the dialog passes 1 for registration and 0 for login.
    paintDialogLink(p, Rect{left + rowWidth - p.dip(70), y, p.dip(70), p.dip(24)}, "忘记密码？",
                    Action(ActionKind::SetLoginMode, 2), regions::kToReset);
    y += p.dip(28);
}

}  // namespace

void paintLoginDialog(PagePainter& p, float clientWidth, float clientHeight) {
    AppState& a = *p.app;
    // One flag locks the frame and the code button together, so the dialog cannot be closed while
    // a reply is awaited.
    bool closable = !a.submitting && !a.sendingCode;
    float h = p.dip(loginHeight(a.loginMode));
    float w = p.dip(428);
    // Never shrunk: a low window lets the box run off the bottom.
    Rect box{(clientWidth - w) / 2, std::max((clientHeight - h) / 2, p.dip(24)), w, h};
    paintModalFrame(p, clientWidth, clientHeight, box, loginTitle(a.loginMode), closable);

    float left = box.x + p.dip(24);
    float rowWidth = box.width - p.dip(48);
    float y = box.y + p.dip(58);
    for (const LoginRow& row : loginRows(a.loginMode)) {
        // Saved because paintLoginField moves y on to the next row, while the code button belongs
        // to this one.
        float rowTop = y;
        paintLoginField(p, row, left, rowWidth, y);
        if (row.narrow) paintEmailCodeButton(p, left, rowWidth, rowTop, closable);
    }
    if (a.loginMode == LoginMode::Login) paintRememberMe(p, left, rowWidth, y);

    p.drawText(Rect{left, y, rowWidth, p.dip(32)}, a.authError, kErrorRed, p.dip(12), false, true);

    // Measured from the box's bottom, not from y, so an error text above never shifts the button.
    // In Register mode it starts 422 dip below the box top (520 - 98).
    Rect submit{left, box.y + h - p.dip(98), rowWidth, p.dip(42)};
    Color fill = a.submitting ? rgb(0xFF4081, 140) : p.hovered(submit) ? kPinkHover : kPink;
    p.fillRoundRect(submit, fill, p.dip(9));
    p.drawTextCentered(submit, loginSubmitLabel(a.loginMode, a.submitting), kWhite, p.dip(15),
                       true);
    // Without a region during a submit, a second click on the button cannot send the form again.
    if (!a.submitting)
        p.appendRegion(submit, Action(ActionKind::SubmitDialog), regions::kLoginSubmit);

    // Register and Reset both lead back to login; only the login mode offers registration.
    bool toRegister = a.loginMode == LoginMode::Login;
    const char* link = toRegister ? "没有账号？立即注册" : "返回登录";
    // The measured width both centres the link and limits its hover and click area to the text.
    float lw = p.measureText(link, p.dip(13));
    paintDialogLink(p, Rect{box.x + (box.width - lw) / 2, submit.y + p.dip(52), lw, p.dip(24)},
                    link, Action(ActionKind::SetLoginMode, toRegister ? 1 : 0),
                    toRegister ? regions::kToRegister : regions::kToLogin);
}

}  // namespace qv::pages
