// The open modal dialog (placeholder until the real dialogs): the backdrop,
// the box, the close glyph, the named fields of its dialog and a submit
// button.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/blocks.h"
#include "native/windows/app/pages/page_table.h"

namespace qv::pages {

using namespace canvas;
using namespace canvas::colors;

namespace {

struct FieldSpec {
    const char* name;
    bool password;
    const char* placeholder;
};

const char* dialogTitle(ModalKind kind, LoginMode mode) {
    switch (kind) {
        case ModalKind::Login:
            return mode == LoginMode::Register ? "注册"
                   : mode == LoginMode::Reset  ? "重置密码"
                                               : "登录";
        case ModalKind::NewPlaylist:
            return "新建片单";
        case ModalKind::EditProfile:
            return "编辑资料";
        case ModalKind::ChangePassword:
            return "修改密码";
        case ModalKind::VipPurchase:
            return "开通会员";
        case ModalKind::MovieRequest:
            return "求片";
        case ModalKind::CoinBoost:
            return "投入金币";
        case ModalKind::Confirm:
            return "确认";
        case ModalKind::Update:
            return "发现新版本";
        default:
            return "";
    }
}

std::vector<FieldSpec> dialogFields(const AppState& app) {
    switch (app.modal) {
        case ModalKind::Login:
            switch (app.loginMode) {
                case LoginMode::Register:
                    return {{"login_user", false, "用户名"},
                            {"login_email", false, "邮箱"},
                            {"login_code", false, "验证码"},
                            {"login_pass", true, "密码"},
                            {"login_confirm", true, "确认密码"}};
                case LoginMode::Reset:
                    return {{"login_email", false, "邮箱"},
                            {"login_code", false, "验证码"},
                            {"login_pass", true, "新密码"},
                            {"login_confirm", true, "确认密码"}};
                default:
                    return {{"login_user", false, "用户名或邮箱"}, {"login_pass", true, "密码"}};
            }
        case ModalKind::NewPlaylist:
            return {{"pl_title", false, "片单名称"}, {"pl_desc", false, "简介"}};
        case ModalKind::EditProfile:
            return {{"prof_nick", false, "昵称"},
                    {"prof_email", false, "邮箱"},
                    {"prof_qq", false, "联系方式"},
                    {"prof_avatar", false, "头像地址"}};
        case ModalKind::ChangePassword:
            return {{"pw_old", true, "当前密码"},
                    {"pw_new", true, "新密码"},
                    {"pw_new2", true, "确认新密码"}};
        case ModalKind::MovieRequest: {
            std::vector<FieldSpec> f = {
                {"req_title", false, "片名"},    {"req_desc", false, "描述"},
                {"req_year", false, "年份"},     {"req_region", false, "地区"},
                {"req_director", false, "导演"}, {"req_actors", false, "演员"}};
            if (app.page.requestId < 1) f.push_back({"req_coin", false, "投入金币"});
            return f;
        }
        default:
            return {};
    }
}

float dialogHeight(const AppState& app, size_t fieldCount) {
    if (app.modal == ModalKind::Login) {
        return app.loginMode == LoginMode::Register ? 520
               : app.loginMode == LoginMode::Reset  ? 454
                                                    : 350;
    }
    return 150 + 46 * static_cast<float>(fieldCount);
}

}  // namespace

void paintModal(PagePainter& p, float clientWidth, float clientHeight) {
    AppState& a = *p.app;
    bool closable = !a.updateInstalling && !(a.modal == ModalKind::Update && a.updateRequired());
    Rect client{0, 0, clientWidth, clientHeight};
    p.fillRoundRect(client, 0x99000000, 0);
    p.appendRegion(client, closable ? Action(ActionKind::CancelDialog) : Action(),
                   regions::kDialogBackdrop);

    std::vector<FieldSpec> fields = dialogFields(a);
    float w = p.dip(428);
    float h = p.dip(dialogHeight(a, fields.size()));
    Rect box{(clientWidth - w) / 2, std::max((clientHeight - h) / 2, p.dip(24)), w, h};
    p.fillRoundRect(box, 0xff231a16, p.dip(16));
    p.strokeRoundRect(box, kBorder, p.dip(16), 1);
    p.appendRegion(box, Action(), regions::kDialogBox);

    p.drawText(Rect{box.x + p.dip(24), box.y + p.dip(20), w - p.dip(96), p.dip(32)},
               dialogTitle(a.modal, a.loginMode), kLight, p.dip(18), true);
    if (closable) {
        Rect close{box.x + w - p.dip(48), box.y + p.dip(20), p.dip(24), p.dip(24)};
        p.drawNavIcon("close", close.x, close.y, close.width, kSecondary);
        p.appendRegion(close, Action(ActionKind::CancelDialog), regions::kDialogClose);
    }

    float rowY = box.y + p.dip(68);
    for (const FieldSpec& f : fields)
        p.drawInputRow(box.x, w, rowY, f.name, f.password, f.placeholder);
    if (a.modal == ModalKind::Confirm) {
        p.drawText(Rect{box.x + p.dip(24), rowY, w - p.dip(48), p.dip(40)}, a.page.confirmText,
                   kSecondary, p.dip(14), false, true);
    }

    bool busy = a.modal == ModalKind::Login ? a.submitting : a.formBusy;
    Rect submit{box.x + p.dip(24), box.y + h - p.dip(64), w - p.dip(48), p.dip(40)};
    p.drawButtonFrame(submit, 1, false, !busy);
    p.drawTextCentered(submit, busy ? "处理中…" : "确定", kWhite, p.dip(15));
    if (!busy) p.appendRegion(submit, Action(ActionKind::SubmitDialog), regions::kDialogSubmit);
}

}  // namespace qv::pages
