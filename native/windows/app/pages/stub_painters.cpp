// STUB PAGE PAINTERS: placeholders for the browse pages, the account and
// commerce pages and their dialogs, so the page dispatcher and the main
// window link and show something. Each full page shows its title only; the
// blocks of a page show a heading or nothing; the movie grid lays out its
// cards and opens them; the dialog painter draws the backdrop, the box, the
// close glyph, the named fields of its dialog and a submit button.
//
// Replace a stub by deleting it here when its real painter is written.
#include <algorithm>
#include <charconv>

#include "native/windows/app/canvas/page_painter.h"

namespace qv::canvas {

using namespace colors;

namespace {

std::string decimal(int64_t n) {
    // The longest value, the most negative int64_t, takes 20 characters, so the conversion cannot
    // run out of room. No terminator is written, hence the string is built up to res.ptr.
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, n);
    return std::string(buf, res.ptr);
}

// Matches the exact channel key; an unknown or empty one gets the general word for a channel.
std::string channelTitle(const std::string& channel) {
    if (channel == "movie") return "电影";
    if (channel == "tv") return "电视剧";
    if (channel == "anime") return "动漫";
    if (channel == "variety") return "综艺";
    return "频道";
}

}  // namespace

// ---- browse pages -----------------------------------------------------------------

void PagePainter::paintHomePage(bool channel) {
    // The route's parameter is read as a channel key only when the caller asks for a channel page.
    drawPageTitle(channel ? channelTitle(app->route.param) : "首页", "");
}

void PagePainter::paintFilterBar() {
    drawInlineTitle("筛选", "");
    cursorY += dip(44);
}

// Lays the cards out in rows from cursorY and leaves cursorY at the bottom of the last row. A
// largest above zero caps the card width; the two unnamed parameters have no effect here.
void PagePainter::paintMovieGrid(const std::vector<MovieCard>& cards, bool,
                                 const std::vector<std::string>*, float largest) {
    // Without this return an empty list would count as zero rows, and the sum at the end would
    // move cursorY up by one row gap.
    if (cards.empty()) return;
    float gap = dip(18);
    auto count = static_cast<int32_t>(cards.size());
    int32_t columns = gridColumnCount(width, dip(150), gap, count, largest);
    // Shares out what the gaps leave: 990 dip in 6 columns with five 18 dip gaps gives cards of
    // 150, posters of 225 and rows of 271 dip.
    float cw = (width - static_cast<float>(columns - 1) * gap) / static_cast<float>(columns);
    if (largest > 0) cw = std::min(cw, largest);
    float ph = 1.5f * cw;
    float rh = ph + dip(46);
    for (int32_t i = 0; i < count; ++i) {
        const MovieCard& card = cards[static_cast<size_t>(i)];
        // The remainder picks the column and the integer quotient the row: with 6 columns, card 13
        // sits in column 1 of row 2, both counted from zero.
        float x = static_cast<float>(i % columns) * (cw + gap);
        float y = cursorY + static_cast<float>(i / columns) * (rh + dip(22));
        Rect poster = contentRect(x, y, cw, ph);
        drawPoster(card.picture, poster, dip(10));
        drawText(contentRect(x, y + ph + dip(4), cw, dip(22)), card.title, kLight, dip(13));
        // The region spans poster and title. Its id follows the position in the list, while the
        // action carries the card's own id.
        addRegion(contentRect(x, y, cw, rh), Action(ActionKind::OpenVideo, card.id), 5000 + i);
    }
    // Rounds up so a part-filled row counts: 13 cards in 6 columns make 3 rows. There is one gap
    // fewer than rows, so no gap trails the grid.
    int32_t rows = (count + columns - 1) / columns;
    cursorY += static_cast<float>(rows) * rh + static_cast<float>(rows - 1) * dip(22);
}

void PagePainter::paintSearchPage() { drawPageTitle("搜索", app->route.param); }

void PagePainter::paintDetailHeader(const JsonValue& vod, int32_t) {
    drawPageTitle(parseMovieCard(vod).title, "");
}

void PagePainter::paintComments() {
    float top = cursorY - dip(8);
    // Painting also records where the comments start, 8 dip above the heading and never below
    // zero. It has to be taken before cursorY moves past the heading.
    app->page.commentsTop = std::max(0, static_cast<int32_t>(top));
    drawInlineTitle("评论", decimal(app->page.pageTotal));
    cursorY += dip(44);
}

void PagePainter::paintComment(const JsonValue&) {}

void PagePainter::paintHistoryPage() { drawPageTitle("观看历史", ""); }

void PagePainter::paintAdBlock(const JsonValue&) {}

// ---- account and commerce pages ------------------------------------------------------

void PagePainter::paintPlaylistsPage() { drawPageTitle("片单", ""); }
void PagePainter::paintPlaylistDetailPage() { drawPageTitle("片单详情", ""); }
void PagePainter::paintRichListPage() { drawPageTitle("财富榜", ""); }
void PagePainter::paintAccountPage() { drawPageTitle("个人中心", ""); }
void PagePainter::paintVipPage() { drawPageTitle("会员中心", ""); }
void PagePainter::paintSettingsPage() { drawPageTitle("设置", ""); }
void PagePainter::paintAboutPage() { drawPageTitle("关于", ""); }
void PagePainter::paintRequestsHeader() { drawPageTitle("求片", ""); }
void PagePainter::paintRequestTabs() {}
void PagePainter::paintRequestList() {}
// The missing amount is shown only when positive; zero or less leaves the subtitle empty.
void PagePainter::paintRechargeHeader(int32_t shortfall) {
    drawPageTitle("充值", shortfall > 0 ? "还差 " + decimal(shortfall) : "");
}
void PagePainter::paintRechargeAmounts(const RechargeChoices&) {}
void PagePainter::paintPaymentMethods() {}
void PagePainter::paintPaymentActions(const RechargeChoices&) {}
void PagePainter::paintRechargeNotes() {}

// ---- dialogs ------------------------------------------------------------------------

namespace {

// One input row of a dialog. The pointers are not owned and must outlive the painting, which the
// string literals used below do.
struct FieldSpec {
    const char* name;
    bool password;
    const char* placeholder;
};

// The login mode matters for the login dialog alone, which serves signing in, registering and
// resetting the password.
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

// The order here is the order on screen, and outside the login dialog the number of entries also
// sets the height of the box.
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
            // The coin row appears only while no request id is set. A new request thus has 7 rows
            // and a height of 150 + 46 * 7 = 472, an existing one 6 rows and 426.
            if (app.page.requestId < 1) f.push_back({"req_coin", false, "投入金币"});
            return f;
        }
        default:
            return {};
    }
}

// Returns unscaled units, which the caller passes through dip(). The login heights are fixed and
// ignore the field count, so a change to those fields needs a change here.
float dialogHeight(const AppState& app, size_t fieldCount) {
    if (app.modal == ModalKind::Login) {
        return app.loginMode == LoginMode::Register ? 520
               : app.loginMode == LoginMode::Reset  ? 454
                                                    : 350;
    }
    return 150 + 46 * static_cast<float>(fieldCount);
}

}  // namespace

void PagePainter::paintModal(float clientWidth, float clientHeight) {
    AppState& a = *app;
    // Two cases lock the dialog: an installation under way, and an update that is required.
    bool closable = !a.updateInstalling && !(a.modal == ModalKind::Update && a.updateRequired());
    Rect client{0, 0, clientWidth, clientHeight};
    fillRoundRect(client, 0x99000000, 0);
    // A locked dialog still gets this full-window region, only with an empty action, so a click on
    // the backdrop does not cancel.
    appendRegion(client, closable ? Action(ActionKind::CancelDialog) : Action(), 400);

    std::vector<FieldSpec> fields = dialogFields(a);
    float w = dip(428);
    float h = dip(dialogHeight(a, fields.size()));
    // Centred, but with its top at least 24 dip down, so in a low window the title stays visible
    // and the bottom edge is what runs out.
    Rect box{(clientWidth - w) / 2, std::max((clientHeight - h) / 2, dip(24)), w, h};
    fillRoundRect(box, 0xff231a16, dip(16));
    strokeRoundRect(box, kBorder, dip(16), 1);
    // The box has an empty action of its own, added after the backdrop's cancel region and before
    // those of the controls on top of it.
    appendRegion(box, Action(), 401);

    drawText(Rect{box.x + dip(24), box.y + dip(20), w - dip(96), dip(32)},
             dialogTitle(a.modal, a.loginMode), kLight, dip(18), true);
    if (closable) {
        Rect close{box.x + w - dip(48), box.y + dip(20), dip(24), dip(24)};
        drawNavIcon("close", close.x, close.y, close.width, kSecondary);
        appendRegion(close, Action(ActionKind::CancelDialog), 402);
    }

    // Nothing in this function changes rowY afterwards; the stacking of the rows rests on
    // drawInputRow moving it on.
    float rowY = box.y + dip(68);
    for (const FieldSpec& f : fields)
        drawInputRow(box.x, w, rowY, f.name, f.password, f.placeholder);
    if (a.modal == ModalKind::Confirm) {
        drawText(Rect{box.x + dip(24), rowY, w - dip(48), dip(40)}, a.page.confirmText, kSecondary,
                 dip(14), false, true);
    }

    // The login dialog has its own busy flag. While busy the button is still drawn but gets no
    // region, so the form cannot be submitted twice from here.
    bool busy = a.modal == ModalKind::Login ? a.submitting : a.formBusy;
    // Measured from the bottom of the box: 40 dip high with 24 dip left under it, wherever the
    // fields end.
    Rect submit{box.x + dip(24), box.y + h - dip(64), w - dip(48), dip(40)};
    drawButtonFrame(submit, 1, false, !busy);
    drawTextCentered(submit, busy ? "处理中…" : "确定", kWhite, dip(15));
    if (!busy) appendRegion(submit, Action(ActionKind::SubmitDialog), 403);
}

}  // namespace qv::canvas
