// WM_PAINT of the main window under Wine: the paint buffer's owners give
// their bitmap back in the right order, a repaint of part of the window
// (a hover over the login dialog's button, over one card) draws what a whole
// paint draws there while the fields and regions outside stay as they were,
// a wheel step that moves the window's pixels shows what a whole paint
// shows, and no whole frame is kept but the window's own.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#include "internal/winutil/handles.h"
#include "internal/winutil/window_class_win.h"
#include "native/windows/app/canvas/framework/page_painter.h"
#include "native/windows/app/canvas/framework/text_fields.h"
#include "native/windows/app/canvas/toolkit/dib_surface_win.h"
#include "native/windows/app/canvas/toolkit/gdi_canvas_win.h"
#include "native/windows/app/canvas/toolkit/gdi_page_canvas_win.h"
#include "native/windows/app/canvas/toolkit/hit_regions.h"
#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/account_ui.h"
#include "native/windows/app/pages/blocks.h"
#include "native/windows/app/pages/detail_page.h"
#include "native/windows/app/shell/base/image_cache.h"
#include "native/windows/app/shell/base/tests/support/gdiplus_env_win.h"
#include "native/windows/app/shell/base/workers.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/field_names.h"
#include "native/windows/app/shell/model/tests/fakes/fake_core.h"
#include "native/windows/app/shell/program/back_buffer_win.h"
#include "native/windows/app/shell/program/main_paint.h"
#include "native/windows/app/shell/program/main_paint_win.h"
#include "native/windows/app/shell/program/main_window.h"
#include "native/windows/app/shell/program/main_window_win.h"
#include "native/windows/app/shell/program/program_objects.h"
#include "native/windows/app/shell/program/text_fields_win.h"
#include "native/windows/app/shell/program/ui_thread_scope_win.h"
#include "tests/support/picture_bytes.h"

namespace qv {
namespace {

using canvas::HitRegion;
using canvas::Rect;

// ---- back buffer ---------------------------------------------------------------------

TEST(BackBuffer, AResizeDeletesTheOldBitmapWhileTheDcLives) {
    winutil::WindowDc screen(nullptr);
    BackBuffer buffer;
    HDC dc = buffer.prepare(screen.get(), 300, 200);
    ASSERT_NE(dc, nullptr);
    HBITMAP first = buffer.bitmap();
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), first);
    EXPECT_EQ(buffer.prepare(screen.get(), 300, 200), dc);
    EXPECT_EQ(buffer.bitmap(), first) << "kept while the size stays";
    EXPECT_EQ(buffer.prepare(screen.get(), 120, 200), dc);
    EXPECT_EQ(buffer.bitmap(), first) << "kept for a smaller box";

    EXPECT_EQ(buffer.prepare(screen.get(), 400, 200), dc) << "the same DC";
    HBITMAP second = buffer.bitmap();
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), second);
    // A bitmap still selected when deleted stays alive (Wine) or is refused
    // (Windows): either way it would still be an object here.
    EXPECT_EQ(GetObjectType(first), 0u) << "deselected, then really deleted";

    DIBSECTION info{};
    ASSERT_EQ(GetObject(second, sizeof info, &info), static_cast<int>(sizeof info))
        << "a DIB section: its pixels go back to the system with it";
    EXPECT_EQ(info.dsBm.bmWidth, 400);
    EXPECT_EQ(info.dsBm.bmBitsPixel, 24) << "not 32 bits, which GDI+ draws into slowly";

    buffer.release();
    EXPECT_EQ(GetObjectType(second), 0u);
    EXPECT_EQ(GetObjectType(dc), 0u);
}

// Bitmaps that note whether they were still selected into the buffer's DC
// when deleted.
struct CheckedBitmaps : winutil::GdiObjectTraits<HBITMAP> {
    static inline HDC dc = nullptr;
    static inline int deleted = 0;
    static inline int deletedWhileSelected = 0;
    static void close(HBITMAP b) {
        ++deleted;
        if (dc != nullptr && GetCurrentObject(dc, OBJ_BITMAP) == b) ++deletedWhileSelected;
        ::DeleteObject(b);
    }
};

TEST(BackBuffer, EveryBitmapIsDeselectedBeforeItIsDeleted) {
    struct Case {
        const char* name;
        void (*end)(BasicBackBuffer<CheckedBitmaps>& buffer);
    };
    const Case cases[] = {
        {"release", [](BasicBackBuffer<CheckedBitmaps>& b) { b.release(); }},
        {"destructor", [](BasicBackBuffer<CheckedBitmaps>&) {}},
    };
    winutil::WindowDc screen(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckedBitmaps::deleted = CheckedBitmaps::deletedWhileSelected = 0;
        {
            BasicBackBuffer<CheckedBitmaps> buffer;
            CheckedBitmaps::dc = buffer.prepare(screen.get(), 200, 100);
            ASSERT_NE(CheckedBitmaps::dc, nullptr);
            buffer.prepare(screen.get(), 300, 100);  // a resize
            c.end(buffer);
        }
        CheckedBitmaps::dc = nullptr;
        EXPECT_EQ(CheckedBitmaps::deleted, 2);
        EXPECT_EQ(CheckedBitmaps::deletedWhileSelected, 0);
    }
}

// ---- repaints of part of the window ----------------------------------------------------------

constexpr const wchar_t* kTestClass = L"QuorvexPaintUnderTest";

class PaintTest : public ::testing::Test {
  protected:
    FreshProgram world;
    shelltest::FakeCore core;
    HWND window = nullptr;

    void SetUp() override {
        setShellPlatform(&windowsShellPlatform());
        setCoreApi(&core);
        HINSTANCE instance = GetModuleHandleW(nullptr);
        winutil::registerWindowClass(instance, kTestClass, mainWndProc, nullptr);
        window = CreateWindowExW(0, kTestClass, L"Lumavo under test", WS_POPUP | WS_CLIPCHILDREN, 0,
                                 0, 1280, 800, nullptr, nullptr, instance, nullptr);
        ASSERT_NE(window, nullptr);
        state().mainWindow = window;
        state().scale = 1.0f;
        uiWindow() = window;
        uiAlive() = true;
        canvas::setFieldOwner(window);
        state().env = parseJson(R"({"app_version":"1.0.6"})");
        ShowWindow(window, SW_SHOW);
        SetForegroundWindow(window);
    }

    void TearDown() override {
        canvas::releaseTextFields();
        if (IsWindow(window)) DestroyWindow(window);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }

    AppState& state() { return AppState::instance(); }

    // The favourites page with twelve titles without posters, painted whole.
    void showTwelveFavourites() {
        state().ready = true;
        state().route = Route{PageKind::Favorites, "", 0};
        std::string list = "{\"total\":12,\"list\":[";
        for (int i = 0; i < 12; ++i) {
            if (i > 0) list += ",";
            list += "{\"id\":" + std::to_string(100 + i) + ",\"title\":\"影片 " +
                    std::to_string(i) + "\",\"cover\":\"\"}";
        }
        state().page.data1 = parseJson(list + "]}");
        state().page.pageTotal = 12;
        paintAll();
    }
    void paintAll() {
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
    }
    void paintPart(const Rect& r) {
        RECT box{static_cast<LONG>(r.x), static_cast<LONG>(r.y), static_cast<LONG>(r.x + r.width),
                 static_cast<LONG>(r.y + r.height)};
        InvalidateRect(window, &box, FALSE);
        UpdateWindow(window);
    }
    const HitRegion* region(int32_t id) {
        for (const HitRegion& r : canvas::hitRegions()) {
            if (r.id == id) return &r;
        }
        return nullptr;
    }
    // The window's pixels in r, row by row.
    std::vector<COLORREF> pixels(const Rect& r) {
        std::vector<COLORREF> out;
        winutil::WindowDc dc(window);
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); y += 3) {
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); x += 3) {
                out.push_back(GetPixel(dc.get(), x, y));
            }
        }
        return out;
    }
    // Paints r of the window over in one colour, as if what it shows there
    // were stale.
    void scribble(const Rect& r) {
        winutil::GdiObject<HBRUSH> brush(CreateSolidBrush(RGB(0, 255, 0)));
        RECT box{static_cast<LONG>(r.x), static_cast<LONG>(r.y), static_cast<LONG>(r.x + r.width),
                 static_cast<LONG>(r.y + r.height)};
        winutil::WindowDc dc(window);
        FillRect(dc.get(), &box, brush.get());
        GdiFlush();
    }
};

TEST_F(PaintTest, AHoverOverTheLoginButtonKeepsTheFieldsAndTheFocus) {
    state().modal = ModalKind::Login;
    state().loginMode = LoginMode::Login;
    paintAll();
    canvas::TextField* user = canvas::findField(fields::kLoginUser);
    canvas::TextField* pass = canvas::findField(fields::kLoginPass);
    ASSERT_NE(user, nullptr);
    ASSERT_NE(pass, nullptr);
    HWND userWindow = static_cast<HWND>(user->window);
    HWND passWindow = static_cast<HWND>(pass->window);
    ASSERT_TRUE(IsWindowVisible(userWindow));
    SetFocus(userWindow);
    ASSERT_EQ(GetFocus(), userWindow);
    // The focus ring's whole repaint.
    UpdateWindow(window);

    const HitRegion* submit = region(regions::kLoginSubmit);
    ASSERT_NE(submit, nullptr);
    Rect button = submit->rect;
    std::vector<COLORREF> whole = pixels(button);
    scribble(button);
    // The hover's repaint: only the button is invalid.
    paintPart(button);

    EXPECT_TRUE(IsWindowVisible(userWindow)) << "a field outside the repainted box stays";
    EXPECT_TRUE(IsWindowVisible(passWindow));
    EXPECT_EQ(GetFocus(), userWindow) << "the focused field keeps the focus";
    EXPECT_NE(region(regions::kLoginSubmit), nullptr);
    EXPECT_EQ(pixels(button), whole) << "the button is drawn as a whole paint draws it";
}

TEST_F(PaintTest, ARepaintOfOneCardDrawsItAsAWholePaintDoesAndKeepsEveryRegion) {
    showTwelveFavourites();
    const HitRegion* card = region(regions::kMovieCards[101]);
    ASSERT_NE(card, nullptr);
    const Rect box = card->rect;
    const std::size_t regions = canvas::hitRegions().size();
    std::vector<COLORREF> whole = pixels(box);
    Rect neighbour = region(regions::kMovieCards[102])->rect;
    scribble(box);
    scribble(neighbour);

    paintPart(box);
    EXPECT_EQ(pixels(box), whole);
    EXPECT_EQ(canvas::hitRegions().size(), regions) << "regions outside the box are recorded too";
    EXPECT_NE(region(regions::kMovieCards[109]), nullptr) << "a card of the other row";
    std::vector<COLORREF> left = pixels(neighbour);
    EXPECT_EQ(left.front(), RGB(0, 255, 0)) << "nothing outside the box was drawn";
}

// ---- hover repaints against whole paints ------------------------------------------------

// The window's client pixels as the screen shows them, row by row. Child
// windows (the search field) draw themselves and are left out.
std::vector<uint32_t> windowPixels(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    const int w = client.right, h = client.bottom;
    std::vector<uint32_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    winutil::WindowDc screen(window);
    winutil::MemoryDc dc(CreateCompatibleDC(screen.get()));
    void* bits = nullptr;
    winutil::GdiObject<HBITMAP> bitmap = canvas::topDownDib(screen.get(), w, h, &bits);
    if (!dc || !bitmap || !bits) return {};
    {
        winutil::SelectGuard select(dc.get(), bitmap.get());
        BitBlt(dc.get(), 0, 0, w, h, screen.get(), 0, 0, SRCCOPY);
    }
    GdiFlush();
    const auto* px = static_cast<const uint32_t*>(bits);
    out.assign(px, px + out.size());
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
        for (int y = std::max<LONG>(0, r.top); y < std::min<LONG>(h, r.bottom); ++y) {
            for (int x = std::max<LONG>(0, r.left); x < std::min<LONG>(w, r.right); ++x) {
                out[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                    static_cast<std::size_t>(x)] = 0;
            }
        }
    }
    return out;
}

// Where two captures differ by more than `slack` in a colour: how many
// pixels, and the first one.
std::string differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int width,
                        int slack = 0) {
    if (a.size() != b.size()) return "sizes differ";
    auto apart = [slack](uint32_t x, uint32_t y) {
        for (int shift = 0; shift < 24; shift += 8) {
            const int cx = static_cast<int>((x >> shift) & 0xff);
            const int cy = static_cast<int>((y >> shift) & 0xff);
            if (std::abs(cx - cy) > slack) return true;
        }
        return false;
    };
    std::size_t count = 0, first = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (apart(a[i], b[i]) && count++ == 0) first = i;
    }
    if (count == 0) return "";
    return std::to_string(count) + " pixels differ, the first at (" +
           std::to_string(first % static_cast<std::size_t>(width)) + ", " +
           std::to_string(first / static_cast<std::size_t>(width)) + ")";
}

TEST_F(PaintTest, EachHoverRepaintShowsWhatAWholePaintOfTheSameStateShows) {
    showTwelveFavourites();

    auto centre = [&](int32_t id) {
        const HitRegion* r = region(id);
        EXPECT_NE(r, nullptr) << "region " << id;
        return r ? POINT{static_cast<LONG>(r->rect.x + r->rect.width / 2),
                         static_cast<LONG>(r->rect.y + r->rect.height / 2)}
                 : POINT{-1, -1};
    };
    POINT nowhere{-1, -1};
    for (POINT p : {POINT{1270, 790}, POINT{1000, 62}, POINT{205, 790}}) {
        if (canvas::hitTest(p.x, p.y) < 0) {
            nowhere = p;
            break;
        }
    }
    ASSERT_GE(nowhere.x, 0) << "a point over no region";
    struct Move {
        const char* name;
        POINT to;
        bool looksChange;  // the move changes what the window shows
    };
    const Move walk[] = {
        {"onto a card", centre(regions::kMovieCards[100]), false},
        {"card -> next card", centre(regions::kMovieCards[101]), false},
        {"card -> card of the next row", centre(regions::kMovieCards[105]), false},
        {"card -> sidebar entry", centre(regions::kSidebar[0]), true},
        {"entry -> next entry", centre(regions::kSidebar[1]), true},
        {"entry -> header button", centre(regions::kLoginButton), true},
        {"button -> nothing", nowhere, true},
    };
    RECT client{};
    GetClientRect(window, &client);
    std::vector<uint32_t> before = windowPixels(window);
    ASSERT_FALSE(before.empty());
    for (const Move& m : walk) {
        SCOPED_TRACE(m.name);
        // The real mouse move: the window procedure, updateHover and the
        // partial paint it asks for.
        SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(m.to.x, m.to.y));
        UpdateWindow(window);
        std::vector<uint32_t> hovered = windowPixels(window);
        paintAll();
        std::vector<uint32_t> whole = windowPixels(window);
        EXPECT_EQ(differences(hovered, whole, client.right), "");
        if (m.looksChange) {
            EXPECT_NE(whole, before) << "the hover look shows";
        }
        before = std::move(whole);
    }
}

// ---- wheel steps against whole paints ---------------------------------------------------

std::string pictureAt(int i) { return "https://img.test/wheel/" + std::to_string(i) + ".bmp"; }

// Pictures the pages below show, in the image cache as if downloaded.
void cachePictures(int count) {
    for (int i = 0; i < count; ++i) {
        imageCache().onImageLoaded(normalizeImageAddress(pictureAt(i)),
                                   testpictures::gradientBmp(i % 7 == 0 ? 300 : 240, 360, i),
                                   false);
    }
}

std::string cards(int first, int count, int idBase) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i > 0) out += ",";
        out.append("{\"id\":").append(std::to_string(idBase + i));
        out.append(",\"title\":\"影片 ").append(std::to_string(i));
        out.append("\",\"cover\":\"").append(pictureAt(first + i));
        out.append("\",\"year\":2024,\"rating\":\"8.1\",\"is_vip\":");
        out.append(i % 3 == 0 ? "1" : "0").append(",\"tags\":[\"4K\"]}");
    }
    return out;
}

void showFortyFavourites(AppState& state) {
    state.route = Route{PageKind::Favorites, "", 0};
    state.page.data1 = parseJson("{\"total\":40,\"list\":[" + cards(0, 40, 1000) + "]}");
    state.page.pageTotal = 40;
}

void showHome(AppState& state) {
    state.route = Route{PageKind::Home, "", 0};
    std::string slides;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) slides += ",";
        slides.append("{\"movie_id\":").append(std::to_string(2000 + i));
        slides.append(",\"movie_name\":\"推荐\",\"cover\":\"").append(pictureAt(i));
        slides.append("\",\"promo_text\":\"独播\",\"rating\":8.6}");
    }
    state.page.data1 = parseJson(
        "{\"carousel_items\":[" + slides + "],\"ranking_items\":[" + cards(4, 10, 3000) +
        "],\"home_modules\":[{\"module_name\":\"模块\",\"vods\":[" + cards(14, 23, 4000) + "]}]}");
}

// Home with every section: slides whose shades and texts reach the strip,
// the continue-watching strip with its link, the advertisement, the hot
// list and three modules with subtitles, their headers passing through
// the strip as it scrolls; the posters carry badges and episode bands.
void showFullHome(AppState& state) {
    state.route = Route{PageKind::Home, "", 0};
    std::string slides, watched, modules;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) slides += ",";
        slides.append("{\"movie_id\":").append(std::to_string(2000 + i));
        slides.append(",\"movie_name\":\"推荐\",\"cover\":\"").append(pictureAt(i));
        slides.append("\",\"promo_text\":\"独播\",\"description\":\"一桩旧案牵出层层谜团。\",");
        slides.append("\"rating\":8.6}");
    }
    for (int i = 0; i < 6; ++i) {
        if (i > 0) watched += ",";
        watched.append("{\"id\":").append(std::to_string(6000 + i));
        watched.append(",\"title\":\"看过 ").append(std::to_string(i));
        watched.append("\",\"cover\":\"").append(pictureAt(3 + i));
        watched.append("\",\"episode\":").append(std::to_string(i + 1)).append("}");
    }
    for (int m = 0; m < 3; ++m) {
        if (m > 0) modules += ",";
        modules.append("{\"module_name\":\"模块 ").append(std::to_string(m));
        modules.append("\",\"sub_name\":\"每日更新\",\"vods\":[");
        for (int i = 0; i < 5; ++i) {
            if (i > 0) modules += ",";
            const int n = 9 + 5 * m + i;
            modules.append("{\"id\":").append(std::to_string(4000 + n));
            modules.append(",\"title\":\"影片 ").append(std::to_string(n));
            modules.append("\",\"cover\":\"").append(pictureAt(n));
            modules.append("\",\"year\":2024,\"rating\":\"8.1\",\"is_vip\":");
            modules.append(i % 2 == 0 ? "1" : "0");
            modules.append(",\"limit_free\":1,\"tags\":[\"4K\"],\"classify_id\":");
            modules.append(i % 3 == 0 ? "1" : "2");
            modules.append(",\"updated_episodes\":12,\"vod_total\":24}");
        }
        modules += "]}";
    }
    state.page.data1 =
        parseJson("{\"carousel_items\":[" + slides + "],\"ads\":[{\"image\":\"" + pictureAt(24) +
                  "\",\"link\":\"https://ad.test/\"}],\"ranking_items\":[" + cards(25, 10, 3000) +
                  "],\"home_modules\":[" + modules + "]}");
    state.page.data2 = parseJson("{\"list\":[" + watched + "]}");
}

void showFullHomeAtOneAndAHalf(AppState& state) {
    showFullHome(state);
    state.scale = 1.5f;
}

// The title page: the blurred backdrop, episodes, related titles and the
// comment box, a named field on the page.
void showTitle(AppState& state) {
    state.route = Route{PageKind::Detail, "", 31};
    std::string episodes;
    for (int i = 1; i <= 30; ++i) {
        if (i > 1) episodes += ",";
        episodes.append("{\"pid\":").append(std::to_string(i)).append(",\"num\":");
        episodes.append(std::to_string(i)).append("}");
    }
    std::string vod =
        "{\"id\":31,\"title\":\"长夜将明\",\"is_vip\":1,\"rating\":8.7,"
        "\"year\":2024,\"director\":\"导演\",\"actor\":\"演员甲 / 演员乙\","
        "\"description\":\"一桩旧案牵出层层谜团。\",\"poster\":\"" +
        pictureAt(0) + "\",\"cover\":\"" + pictureAt(1) +
        "\",\"play_urls\":[{\"line\":1,\"episodes\":[" + episodes + "]}]}";
    state.page.data1 =
        parseJson("{\"vod_info\":" + vod + ",\"related_vods\":[" + cards(2, 6, 5000) + "]}");
    state.page.data2 = parseJson(
        R"({"total":2,"comments":[{"id":1,"author":"甲","content":"好看","like_count":3},)"
        R"({"id":2,"author":"乙","content":"一般","like_count":1}]})");
}

TEST_F(PaintTest, EachWheelStepShowsWhatAWholePaintOfTheSameStateShows) {
    cachePictures(40);
    struct Page {
        const char* name;
        void (*show)(AppState& state);
    };
    const Page pages[] = {
        {"forty favourites with posters", showFortyFavourites},
        {"home", showHome},
        {"home with every section", showFullHome},
        {"home with every section at 144 DPI", showFullHomeAtOneAndAHalf},
        {"a title with its backdrop", showTitle},
    };
    struct Step {
        const char* name;
        int delta;
        bool onlyThePage;  // the step paints the page and nothing else
    };
    const Step steps[] = {
        {"down a notch", -120, true},
        {"down three notches at once", -360, true},
        {"up a notch", 120, true},
        {"down a notch again", -120, true},
        {"far past the end", -100000, false},
        {"up a notch from the end", 120, true},
        {"back to the top", 100000, false},
    };
    // Outside the page: a wheel step that paints only the page leaves it.
    const Rect outside{20, 720, 20, 20};
    RECT client{};
    GetClientRect(window, &client);
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        state().ready = true;
        state().page = UiState();
        page.show(state());
        paintAll();
        // The pointer rests on the page, so the hover moves as it scrolls.
        SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(640, 420));
        UpdateWindow(window);
        paintAll();
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            scribble(outside);
            SendMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(step.delta)),
                         MAKELPARAM(640, 420));
            UpdateWindow(window);
            const bool untouched = pixels(outside).front() == RGB(0, 255, 0);
            // The scribble's own repaint, apart from the step's.
            paintPart(outside);
            std::vector<uint32_t> scrolled = windowPixels(window);
            paintAll();
            std::vector<uint32_t> whole = windowPixels(window);
            // GDI+ rounds a gradient's colours by where it lies, so a moved
            // one may be one step off; anything misdrawn is off by far more.
            EXPECT_EQ(differences(scrolled, whole, client.right, 1), "");
            if (step.onlyThePage) {
                EXPECT_TRUE(untouched) << "only the page was painted";
            }
            EXPECT_LE(mainBackBuffer().bytes(), int64_t{512} * 1024)
                << "no frame-sized buffer stays between paints";
            // The pointer moves on: the hover's repaint of part of the
            // scrolled page.
            const int x = (&step - steps) % 2 == 0 ? 460 : 820;
            SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(x, 420));
            UpdateWindow(window);
            std::vector<uint32_t> hovered = windowPixels(window);
            paintAll();
            EXPECT_EQ(differences(hovered, windowPixels(window), client.right), "")
                << "a hover after the step";
            SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(640, 420));
            UpdateWindow(window);
        }
        state().scrollOffsets.clear();
        state().scale = 1.0f;
    }
}

TEST_F(PaintTest, EachHoverRepaintOnTheTitlePageShowsWhatAWholePaintShows) {
    // The title card's backdrop is drawn from its kept copy, the rating
    // stars light up to the one under the pointer.
    cachePictures(8);
    state().ready = true;
    showTitle(state());
    paintAll();
    auto centre = [&](int32_t id) {
        const HitRegion* r = region(id);
        EXPECT_NE(r, nullptr) << "region " << id;
        return r ? POINT{static_cast<LONG>(r->rect.x + r->rect.width / 2),
                         static_cast<LONG>(r->rect.y + r->rect.height / 2)}
                 : POINT{-1, -1};
    };
    struct Move {
        const char* name;
        POINT to;
    };
    const Move walk[] = {
        {"onto the play button", centre(regions::kDetailButtons[0])},
        {"play -> favourite", centre(regions::kDetailButtons[1])},
        {"onto the third star", centre(regions::kRatingStars[2])},
        {"third star -> first", centre(regions::kRatingStars[0])},
        {"first star -> fifth", centre(regions::kRatingStars[4])},
        {"off the card", POINT{1270, 790}},
    };
    RECT client{};
    GetClientRect(window, &client);
    for (const Move& m : walk) {
        SCOPED_TRACE(m.name);
        SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(m.to.x, m.to.y));
        UpdateWindow(window);
        std::vector<uint32_t> hovered = windowPixels(window);
        paintAll();
        EXPECT_EQ(differences(hovered, windowPixels(window), client.right), "");
    }
}

TEST_F(PaintTest, AWheelStepRepaintsTheWholeWindowWhenItsPixelsCannotBeMoved) {
    // The window's pixels are moved only when they are the frame the step
    // moves; else the step paints everything, stale pixels included.
    cachePictures(40);
    struct Case {
        const char* name;
        void (*before)(HWND window);
        void (*after)();
    };
    const Case cases[] = {
        {"a repaint already pending",
         [](HWND window) {
             const RECT r{900, 500, 940, 540};
             InvalidateRect(window, &r, FALSE);
         },
         [] {}},
        {"a repaint left undone under the player",
         [](HWND) {
             mainWindowState().deferredUnderPlayer = PixelBox{600, 300, 700, 400};
         },
         [] { mainWindowState().deferredUnderPlayer = PixelBox{}; }},
    };
    const Rect stale{20, 720, 20, 20};
    RECT client{};
    GetClientRect(window, &client);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state().ready = true;
        state().page = UiState();
        showFortyFavourites(state());
        state().scrollOffsets.clear();
        paintAll();
        scribble(stale);
        c.before(window);
        SendMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)),
                     MAKELPARAM(640, 420));
        UpdateWindow(window);
        EXPECT_NE(pixels(stale).front(), RGB(0, 255, 0)) << "the whole window was painted";
        std::vector<uint32_t> scrolled = windowPixels(window);
        c.after();
        paintAll();
        EXPECT_EQ(differences(scrolled, windowPixels(window), client.right), "");
    }
}

TEST_F(PaintTest, AWheelStepLeavesOutAtThePagesEdgesWhatAWholePaintLeavesOut) {
    // A card wholly outside the page's visible band (8 DIP inside its clip)
    // is not drawn, though part of it would show in the clip: a step that
    // brings it there from where it was drawn must not keep its pixels.
    cachePictures(40);
    state().ready = true;
    showFortyFavourites(state());
    paintAll();
    // The fourth row, from the first two (five cards a row).
    const HitRegion* first = region(regions::kMovieCards[1000]);
    const HitRegion* second = region(regions::kMovieCards[1005]);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const float pitch = second->rect.y - first->rect.y;
    const int top = static_cast<int>(first->rect.y + 3 * pitch);
    const int bottom = static_cast<int>(first->rect.y + 3 * pitch + first->rect.height);
    struct Case {
        const char* name;
        int offset;  // where the step lands
        int delta;
    };
    const Case cases[] = {
        // Its top 5 pixels above the window's bottom, below the band.
        {"up, its top at the bottom edge", top - 795, 120},
        // Its bottom 4 pixels below the header, above the band.
        {"down, its bottom at the top edge", bottom - 60, -120},
    };
    RECT client{};
    GetClientRect(window, &client);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state().scrollOffsets[state().route.key()] = c.offset + c.delta;
        paintAll();
        SendMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(c.delta)),
                     MAKELPARAM(640, 420));
        UpdateWindow(window);
        ASSERT_EQ(state().scrollOffsets[state().route.key()], c.offset);
        std::vector<uint32_t> scrolled = windowPixels(window);
        paintAll();
        EXPECT_EQ(differences(scrolled, windowPixels(window), client.right, 1), "");
    }
}

}  // namespace
}  // namespace qv
