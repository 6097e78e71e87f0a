// Every account and commerce page and every dialog painted through GDI+:
// each paint succeeds, every clickable thing it records was drawn where its
// region lies, and, when QV_SCREENSHOT_DIR names a folder, the picture is
// saved there for review (pixels are not compared: fonts differ by machine).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "internal/winutil/wide.h"
#include "native/windows/app/canvas/framework/framework_objects.h"
#include "native/windows/app/canvas/framework/page_painter.h"
#include "native/windows/app/canvas/toolkit/gdi_page_canvas_win.h"
#include "native/windows/app/pages/page_table.h"
#include "native/windows/app/shell/base/text_helpers.h"
#include "native/windows/app/shell/base/tests/support/gdiplus_env_win.h"
#include "native/windows/app/shell/model/field_names.h"
#include "native/windows/app/shell/model/tests/fakes/app_state_env.h"

namespace qv::canvastest {
namespace {

using namespace qv::canvas;

// Opaque black in ARGB order. Pixels of exactly this value count as unpainted, so a control drawn
// in pure black alone would be reported as missing.
constexpr uint32_t kBackground = 0xff000000;

// Looks up the id of the PNG encoder, which saving a bitmap needs. GDI+ must be running; on false
// the id has not been set.
bool pngEncoder(CLSID& out) {
    UINT count = 0, size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return false;
    // The size is in bytes and covers more than the array: the strings its entries point to lie in
    // the same buffer. It must therefore live until the id is copied out.
    std::vector<unsigned char> buffer(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, size, codecs) != Gdiplus::Ok) return false;
    for (UINT i = 0; i < count; ++i) {
        if (std::wstring(codecs[i].MimeType) == L"image/png") {
            out = codecs[i].Clsid;
            return true;
        }
    }
    return false;
}

// The members build on each other in this order: bitmap, graphics, canvas, surface, painter. C++
// initialises them as declared and destroys them in reverse, so reordering them would hand out
// objects that do not exist yet.
struct Shot : shelltest::AppStateEnvWith<FreshFramework> {
    Gdiplus::Bitmap bitmap{1200, 756, PixelFormat32bppARGB};
    Gdiplus::Graphics graphics{&bitmap};
    GdiCanvas gdi{&graphics};
    GdiPageCanvas surface{gdi};
    PagePainter painter{surface, state};

    Shot() {
        // Must come before any painting, because the pixel check compares against this colour.
        graphics.Clear(Gdiplus::Color(kBackground));
        // The page fills the picture from (200, 56) to its right and bottom edges: 200 + 1000 =
        // 1200 and 56 + 700 = 756.
        painter.setContentArea(Rect{200, 56, 1000, 700}, 0);
        state.auth = parseJson(R"({"token":"t","user_id":7,"nickname":"凯","is_vip":true})");
        state.profile = parseJson(
            R"({"balance":12.5,"coin":"36","email":"kai@example.com","register_time":"2024-05-06 10:00:00","vip_expire_time":"2030-01-02 03:04:05"})");
        state.env = parseJson(
            R"({"app_version":"1.2.0","platform":"windows","arch":"x64","device_id":"D-1","device_name":"PC"})");
        state.backStack.push_back(Route{});
    }

    // Paints at once from the current state, so a test has to fill in the page's data first.
    void page(PageKind kind, int32_t extra = 0) {
        state.route = Route{kind, "", extra};
        pages::paintPage(painter);
    }
    // Paints the dialog without a page under it, so the pixels found in its regions are its own.
    void dialog(ModalKind kind) {
        state.modal = kind;
        pages::paintModalAndToast(painter, 1200, 756);
    }
    uint32_t at(int x, int y) {
        Gdiplus::Color c;
        bitmap.GetPixel(x, y, &c);
        return c.GetValue();
    }
    // Every region inside the picture covers painted pixels.
    void expectRegionsDrawn() {
        for (const HitRegion& r : painter.regions) {
            // Regions without an action promise nothing to click. Id 400 is the backdrop, which
            // spans the whole window and would pass on the strength of any pixel in the dialog.
            if (r.action.kind == ActionKind::None || r.id == 400) continue;
            // Cuts the region to the picture, since GetPixel has nothing to read outside it. A
            // region wholly outside ends up empty and is skipped below.
            int x0 = std::max(0, static_cast<int>(r.rect.x)),
                y0 = std::max(0, static_cast<int>(r.rect.y));
            int x1 = std::min(1200, static_cast<int>(r.rect.x + r.rect.width));
            int y1 = std::min(756, static_cast<int>(r.rect.y + r.rect.height));
            if (x1 <= x0 || y1 <= y0) continue;
            int painted = 0;
            // Looks at every second pixel both ways, a quarter of the area, as one painted sample
            // is enough.
            for (int y = y0; y < y1; y += 2) {
                for (int x = x0; x < x1; x += 2) painted += at(x, y) != kBackground;
            }
            EXPECT_GT(painted, 0) << "region " << r.id << " shows nothing";
        }
    }
    // Checks the status first, then the regions, and saves last. The expectations do not return
    // early, so the picture of a failing paint is saved as well.
    void finish(const char* name) {
        // Without the symbol font (Wine has none) only the glyphs may fail.
        const Gdiplus::FontFamily* symbols = symbolFontFamily();
        bool glyphsMissing = !symbols || !symbols->IsAvailable();
        // Only this one status is excused, and only when the symbol font is missing; any other
        // failure still fails the test.
        if (!(glyphsMissing && gdi.lastStatus == Gdiplus::InvalidParameter)) {
            EXPECT_EQ(gdi.lastStatus, Gdiplus::Ok) << name;
        }
        expectRegionsDrawn();
        const char* dir = std::getenv("QV_SCREENSHOT_DIR");
        CLSID png;
        if (dir && *dir && pngEncoder(png)) {
            std::wstring path = winutil::toWide(std::string(dir) + "/" + name + ".png");
            EXPECT_EQ(bitmap.Save(path.c_str(), &png, nullptr), Gdiplus::Ok) << name;
        }
    }
};

// Each block has its own Shot, so no state, region or pixel carries over. The slots data1 to data3
// mean something different on each page, such as statistics for the account page and price groups
// for the VIP page.
TEST(AccountGdi, Pages) {
    {
        Shot s;
        s.state.page.data1 = parseJson(
            R"({"favorite_count":3,"watch_hours":0,"watch_seconds":5400,"rating_count":2,"request_count":1})");
        s.state.page.data2 = parseJson(
            R"([{"type":"rating","title":"星际","extra":9,"vod_id":5,"time":"2026-01-02 03:04:05"}])");
        s.state.page.data3 =
            parseJson(R"([{"vod_id":5,"title":"星际","episode":2},{"vod_id":6,"title":"远方"}])");
        s.page(PageKind::Account);
        s.finish("page-account");
    }
    {
        Shot s;
        s.state.page.data1 = parseJson(
            R"([{"id":3,"name":"黄金会员","priceMonth":30,"priceQuarter":80,"price_half_year":150,"priceYear":300,"priceForever":999}])");
        s.state.page.data2 = parseJson(
            R"([{"order_id":"A1","amount":30,"status":1,"create_time":"2026-01-02 03:04:05"}])");
        s.page(PageKind::Vip);
        s.finish("page-vip");
    }
    {
        Shot s;
        // The shortfall is kept in the application state and not in the page's data slots.
        s.state.payShort = true;
        s.state.payShortPrice = 30;
        s.state.payShortGroupName = "黄金会员";
        s.state.payShortDurationName = "月付";
        s.state.page.orderId = "R1";
        s.page(PageKind::Recharge);
        s.finish("page-recharge");
    }
    {
        Shot s;
        // Needs no data of its own: the about card reads the env set in the constructor, and the
        // controls show the draft as it starts out.
        s.page(PageKind::Settings);
        s.finish("page-settings");
    }
    {
        Shot s;
        s.state.page.data1 = parseJson(R"({"content":"<p>关于我们</p>"})");
        s.page(PageKind::About);
        s.finish("page-about");
    }
    {
        Shot s;
        s.state.page.data1 = parseJson(
            R"({"list":[{"id":1,"title":"周末片单","description":"轻松","item_count":4,"user_name":"凯","view_count":1200,"like_count":30}],"total":60})");
        s.state.page.pageNumber = 2;
        s.page(PageKind::Playlists);
        s.finish("page-playlists");
    }
    {
        Shot s;
        // The owner id 7 equals the signed-in user's, so this is the user's own playlist.
        s.state.page.data1 = parseJson(
            R"({"playlist":{"title":"周末片单","description":"轻松","user_id":7,"user_name":"凯","like_count":3},"items":[{"id":11,"title":"星际"}]})");
        s.page(PageKind::PlaylistDetail, 1);
        s.finish("page-playlist-detail");
    }
    {
        Shot s;
        // Again the entry belongs to user 7, and it carries a reply and a linked title, so those
        // optional parts have something to show.
        s.state.page.data1 = parseJson(
            R"([{"id":1,"title":"星际","year":"2014","region":"美国","status":1,"upvote_count":12,"user_id":7,"admin_reply":"已排期","vod_id":5,"vod_title":"星际"}])");
        s.state.page.pageTotal = 1;
        s.state.page.orderBy = "upvote_count";
        s.page(PageKind::Requests);
        s.finish("page-requests");
    }
    {
        Shot s;
        s.state.page.data1 = parseJson(
            R"([{"nickname":"甲","coin":123456,"is_vip":true},{"nickname":"乙","coin":999},{"nickname":"丙","coin":10},{"nickname":"丁","coin":5,"register_time":"2025-01-01"}])");
        s.page(PageKind::RichList);
        s.finish("page-rich-list");
    }
}

// The mode tells the three login dialogs apart; in the other rows it is just a filler value.
TEST(AccountGdi, Dialogs) {
    struct Case {
        const char* name;
        ModalKind kind;
        LoginMode mode;
    };
    const Case cases[] = {
        {"dialog-login", ModalKind::Login, LoginMode::Login},
        {"dialog-register", ModalKind::Login, LoginMode::Register},
        {"dialog-reset", ModalKind::Login, LoginMode::Reset},
        {"dialog-new-playlist", ModalKind::NewPlaylist, LoginMode::Login},
        {"dialog-profile", ModalKind::EditProfile, LoginMode::Login},
        {"dialog-password", ModalKind::ChangePassword, LoginMode::Login},
        {"dialog-vip-purchase", ModalKind::VipPurchase, LoginMode::Login},
        {"dialog-movie-request", ModalKind::MovieRequest, LoginMode::Login},
        {"dialog-coin-boost", ModalKind::CoinBoost, LoginMode::Login},
        {"dialog-confirm", ModalKind::Confirm, LoginMode::Login},
        {"dialog-update", ModalKind::Update, LoginMode::Login},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shot s;
        // Everything is set before dialog() paints. All cases get the same data, whichever part of
        // it their dialog uses.
        s.state.loginMode = c.mode;
        s.fields[fields::kLoginEmail] = "kai@example.com";
        s.state.page.data3 =
            parseJson(R"({"groupId":3,"groupName":"黄金会员","durationName":"月付","price":30})");
        s.state.page.data2 = parseJson(R"({"title":"星际穿越","upvote_count":3})");
        s.state.page.boostCoins = 6;
        s.state.page.confirmText = "删除这条求片？";
        s.state.page.confirmAction = ConfirmAction::DeleteRequest;
        s.state.update = parseJson(
            R"({"version":"2.0","title":"新版本","content":"<p>修复若干问题</p>","sha256":"ab"})");
        // Only the password dialog is painted with an error; the others show the form without one.
        s.state.formError = c.kind == ModalKind::ChangePassword ? "两次输入的新密码不一致" : "";
        s.dialog(c.kind);
        s.finish(c.name);
    }
}

}  // namespace
}  // namespace qv::canvastest
