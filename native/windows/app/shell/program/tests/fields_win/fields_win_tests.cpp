// The named fields as real EDIT controls over a painted login form, in a
// shown top-level window (Xvfb under Wine): they appear by name at their
// painted boxes, take the focus and the Tab order, and feed the live checks
// through the window's WM_COMMAND.
#include <gtest/gtest.h>
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <memory>
#include <string>

#include "internal/winutil/handles.h"
#include "native/windows/app/canvas/framework/page_painter.h"
#include "native/windows/app/canvas/framework/text_fields.h"
#include "native/windows/app/canvas/toolkit/gdi_page_canvas_win.h"
#include "native/windows/app/controller/actions.h"
#include "native/windows/app/pages/page_table.h"
#include "native/windows/app/shell/base/gdiplus_session_win.h"
#include "native/windows/app/shell/model/field_names.h"
#include "native/windows/app/shell/model/tests/fakes/app_state_env.h"
#include "native/windows/app/shell/program/program_objects.h"
#include "native/windows/app/shell/program/text_fields_win.h"

namespace qv::canvastest {
namespace {

using namespace qv::canvas;

// Edit controls with cue banners are those of the common controls version 6,
// which the program selects with its manifest; the test selects them with an
// activation context made from the same manifest text.
constexpr char kManifest[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <dependency><dependentAssembly>
    <assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0"
      processorArchitecture="*" publicKeyToken="6595b64144ccf1df" language="*"/>
  </dependentAssembly></dependency>
</assembly>)";

// Declared ahead because SetUp registers the window class with it.
LRESULT CALLBACK hostProc(HWND w, UINT m, WPARAM wp, LPARAM lp);

// One shown host window for the whole run: under Wine without a window
// manager, hiding or destroying a shown top-level window waits two seconds.
HWND& sharedHost() {
    // Handed out by reference, so that SetUp can store the window here and later tests find it.
    static HWND host = nullptr;
    return host;
}

// Makes what the tests share, in an order that matters: GDI+ first, then the activation context,
// then the common controls and the host. The context stays active until TearDown, so the edit
// controls that tests create later are of version 6 too.
class WindowEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        session_ = std::make_unique<GdiplusSession>();
        ASSERT_TRUE(session_->ok());
        wchar_t dir[MAX_PATH];
        GetTempPathW(MAX_PATH, dir);
        path_ = std::wstring(dir) + L"qv-fields-test.manifest";
        {
            // The inner scope closes the file before CreateActCtxW reads it; it is opened without
            // sharing, so an open handle would block that.
            winutil::Handle f(
                CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
            ASSERT_TRUE(f.valid());
            DWORD written = 0;
            // The array's closing zero is left out, since it isn't part of the XML.
            WriteFile(f.get(), kManifest, sizeof kManifest - 1, &written, nullptr);
        }
        ACTCTXW ctx{};
        ctx.cbSize = sizeof ctx;
        ctx.lpSource = path_.c_str();
        actctx_ = CreateActCtxW(&ctx);
        ASSERT_NE(actctx_, INVALID_HANDLE_VALUE);
        // Activation holds for the calling thread, which is the one that creates the windows.
        ASSERT_TRUE(ActivateActCtx(actctx_, &cookie_));
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&icc);
        WNDCLASSW wc{};
        wc.lpfnWndProc = hostProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QvFieldTestHost";
        RegisterClassW(&wc);
        sharedHost() =
            CreateWindowExW(0, L"QvFieldTestHost", L"Quorvex fields", WS_OVERLAPPEDWINDOW, 0, 0,
                            1200, 756, nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(sharedHost(), nullptr);
        // A child counts as visible only while its parents are, so the IsWindowVisible checks need
        // a shown host.
        ShowWindow(sharedHost(), SW_SHOW);
    }
    void TearDown() override {
        // The controls and brushes go while the host and GDI+ still exist. The context is
        // deactivated before its handle is released, and the manifest file goes last.
        releasePageCaches();
        DestroyWindow(sharedHost());
        session_.reset();
        DeactivateActCtx(0, cookie_);
        ReleaseActCtx(actctx_);
        DeleteFileW(path_.c_str());
    }

  private:
    std::unique_ptr<GdiplusSession> session_;
    HANDLE actctx_ = INVALID_HANDLE_VALUE;
    ULONG_PTR cookie_ = 0;
    std::wstring path_;
};

// GoogleTest takes ownership of the environment. The constant is there so that the registration
// runs during static initialisation, before the tests start.
const auto* const windowEnv = ::testing::AddGlobalTestEnvironment(new WindowEnvironment);

// What the main window does for its fields.
LRESULT CALLBACK hostProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
        case WM_COMMAND:
            // An edit control's notification has its code in the high word of wParam and its
            // window in lParam; the check turns the two into an action to run.
            runFieldAction(validateLoginField(HIWORD(wp), reinterpret_cast<HWND>(lp)));
            return 0;
        case WM_KEYDOWN:
            if (runFieldKey(w, static_cast<int32_t>(wp), lp)) return 0;
            break;
        case WM_CTLCOLOREDIT:
        // Read-only and disabled edit controls ask for their colours with this message.
        case WM_CTLCOLORSTATIC:
            // A null brush means that the control is no named field, and the default colours
            // apply.
            if (HBRUSH b = fieldColors(reinterpret_cast<HWND>(lp), reinterpret_cast<HDC>(wp))) {
                return reinterpret_cast<LRESULT>(b);
            }
            break;
        default:
            break;
    }
    return DefWindowProcW(w, m, wp, lp);
}

// One test's world: fresh program objects and state from the base, the shared host as owner of the
// fields, and a list of the actions that ran. A test paints the dialog, sends messages to the
// controls by field name, and then looks at the focus, the text, the state or the list.
struct FieldWindow : shelltest::AppStateEnvWith<FreshProgram> {
    HWND host = nullptr;
    winutil::GdiObject<HFONT> font;
    std::vector<Action> actions;

    FieldWindow() {
        host = sharedHost();
        // Several tests check the focus, so the host becomes the active window first and the
        // messages this causes are drained.
        SetForegroundWindow(host);
        SetActiveWindow(host);
        pump();
        setFieldOwner(host);
        font.reset(CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                               OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                               DEFAULT_PITCH, L"Microsoft YaHei UI"));
        setFieldFont(font.get());
        textFields().state = &state;
        setActionTrace([this](const Action& a) { actions.push_back(a); });
    }
    ~FieldWindow() {
        // The host window is shared: its controls go with the test.
        releasePageCaches();
        // The font goes after the controls that use it.
        font.reset();
        pump();
    }

    static void pump() {
        MSG msg;
        // The null window takes the messages of all windows of this thread; the loop ends once the
        // queue is empty.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    // One paint of the open dialog, as the main window does it.
    void paint(const Gdiplus::RectF* clip = nullptr) {
        // The pixels are thrown away with the bitmap. What the tests look at is what the paint
        // leaves behind: the placed fields, the focus and the hit regions.
        Gdiplus::Bitmap bitmap(1200, 756, PixelFormat32bppARGB);
        Gdiplus::Graphics g(&bitmap);
        // Stands for a partial repaint, where a field whose box is cut by the clip must be hidden.
        if (clip) g.SetClip(*clip);
        GdiCanvas gdi(&g);
        GdiPageCanvas surface(gdi);
        PagePainter painter(surface, state);
        painter.setContentArea(Rect{200, 56, 1000, 700}, 0);
        // A field has to be placed between this call and endFieldFrame to be visible; one that
        // isn't placed is hidden by the time paint returns.
        beginFieldFrame();
        pages::paintModalAndToast(painter, 1200, 756);
        endFieldFrame();
        finishPaint(painter);
        pump();
    }
    void paintLogin(LoginMode mode) {
        state.modal = ModalKind::Login;
        state.loginMode = mode;
        paint();
    }

    HWND field(const char* name) {
        // Null before the field is first made and again after releasePageCaches.
        TextField* f = findField(name);
        return f ? static_cast<HWND>(f->window) : nullptr;
    }
    RECT placed(const char* name) {
        RECT r{};
        // The rectangle comes in screen coordinates. Mapping its two corners from the desktop
        // (null) to the host gives client coordinates, which compare directly with the painted
        // boxes.
        GetWindowRect(field(name), &r);
        MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    void holdKeys(std::initializer_list<int> keys) {
        // 0x80 is the bit that marks a key as held down. The whole key table of the thread is
        // replaced, so an empty list releases every key.
        BYTE state[256] = {};
        for (int k : keys) state[k] = 0x80;
        SetKeyboardState(state);
    }
    void key(HWND target, WPARAM vk, LPARAM data = 1) {
        // Sent, not posted, so the field has handled the key on return. TranslateMessage never
        // sees it, so no WM_CHAR follows; type sends the characters.
        SendMessageW(target, WM_KEYDOWN, vk, data);
        pump();
    }
    void type(HWND target, wchar_t ch) {
        SendMessageW(target, WM_CHAR, ch, 1);
        pump();
    }
    std::wstring textOf(HWND w) {
        wchar_t buf[256] = {};
        GetWindowTextW(w, buf, 256);
        return buf;
    }
    bool allSelected(HWND w) {
        DWORD start = 0, end = 0;
        SendMessageW(w, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        // An empty field passes too, with start, end and length all 0, so a test must put text in
        // first.
        return start == 0 && end == static_cast<DWORD>(GetWindowTextLengthW(w));
    }
};

TEST(FieldsWin, TheLoginFormPlacesItsFieldsByName) {
    FieldWindow w;
    w.paintLogin(LoginMode::Login);
    HWND user = w.field(fields::kLoginUser);
    HWND pass = w.field(fields::kLoginPass);
    ASSERT_NE(user, nullptr);
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(GetParent(user), w.host);
    EXPECT_TRUE(IsWindowVisible(user));
    EXPECT_TRUE(IsWindowVisible(pass));
    // Box (386, 203, 428, 350); input boxes of 36 from y 281, 66 apart.
    RECT u = w.placed(fields::kLoginUser);
    EXPECT_EQ(u.left, 420);
    // The control of height 20 starts 9 below the top of its input box: 281 + 9 = 290. The
    // password's box is 66 further down, which gives 356 below.
    EXPECT_EQ(u.top, 290);
    EXPECT_EQ(u.right - u.left, 360);
    EXPECT_EQ(u.bottom - u.top, 20);
    RECT p = w.placed(fields::kLoginPass);
    EXPECT_EQ(p.top, 356);
    EXPECT_EQ(p.right - p.left, 328) << "room for the show-password button";
    EXPECT_EQ(SendMessageW(pass, EM_GETPASSWORDCHAR, 0, 0), 0x25CF);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(user, WM_GETFONT, 0, 0)), w.font.get());

    wchar_t cue[64] = {};
    // The message needs version 6 of the common controls, so this check also depends on the
    // activated manifest.
    SendMessageW(pass, EM_GETCUEBANNER, reinterpret_cast<WPARAM>(cue), 64);
    EXPECT_STREQ(cue, L"请输入密码");

    w.state.modal = ModalKind::None;
    w.paint();
    EXPECT_FALSE(IsWindowVisible(user)) << "no paint placed it: hidden";
    EXPECT_NE(w.field(fields::kLoginUser), nullptr) << "kept for the next opening";
}

TEST(FieldsWin, FocusGoesToTheFirstFieldAndTabCycles) {
    FieldWindow w;
    w.paintLogin(LoginMode::Register);
    HWND user = w.field(fields::kLoginUser);
    HWND confirm = w.field(fields::kLoginConfirm);
    ASSERT_EQ(GetActiveWindow(), w.host);
    EXPECT_EQ(GetFocus(), user);

    SetWindowTextW(w.field(fields::kLoginEmail), L"a@b.c");
    w.key(user, VK_TAB);
    EXPECT_EQ(GetFocus(), w.field(fields::kLoginEmail));
    EXPECT_TRUE(w.allSelected(w.field(fields::kLoginEmail)));

    // WM_KEYDOWN carries no modifiers, so Shift has to be in the key table before the Tab is sent.
    w.holdKeys({VK_SHIFT});
    w.key(GetFocus(), VK_TAB);
    EXPECT_EQ(GetFocus(), user);
    w.key(user, VK_TAB);
    EXPECT_EQ(GetFocus(), confirm) << "Shift+Tab from the first goes to the last";
    w.holdKeys({});
    w.key(confirm, VK_TAB);
    EXPECT_EQ(GetFocus(), user) << "Tab from the last goes to the first";

    w.paintLogin(LoginMode::Register);
    // The focus is moved by hand before the same mode is painted again; a paint that set the
    // initial focus each time would pull it back to the user name.
    SetFocus(confirm);
    w.paintLogin(LoginMode::Register);
    EXPECT_EQ(GetFocus(), confirm) << "the initial focus is set once per mode";
}

TEST(FieldsWin, ARememberedNameFocusesThePassword) {
    FieldWindow w;
    // Setting the text makes the control before any paint, hidden until one places it. The first
    // login paint then finds the name filled in and gives the focus to the password.
    setFieldText(fields::kLoginUser, "kai");
    ASSERT_NE(w.field(fields::kLoginUser), nullptr);
    EXPECT_FALSE(IsWindowVisible(w.field(fields::kLoginUser)));
    w.paintLogin(LoginMode::Login);
    EXPECT_EQ(GetFocus(), w.field(fields::kLoginPass));
    EXPECT_EQ(fieldText(fields::kLoginUser), "kai");
}

TEST(FieldsWin, KeysInTheFields) {
    FieldWindow w;
    // The route and one back entry give Alt+Left a page to return to.
    w.state.route = Route{PageKind::Search, "x", 0};
    w.state.backStack.push_back(Route{PageKind::Home, "", 0});
    w.paintLogin(LoginMode::Login);
    HWND user = w.field(fields::kLoginUser);

    w.key(user, VK_RETURN);
    // Bit 30 of lParam says that the key was already down. Two messages arrive but only the first
    // may submit, so one action is expected.
    w.key(user, VK_RETURN, 1 | (1 << 30));  // auto-repeat
    EXPECT_EQ(w.actions, (std::vector<Action>{Action(ActionKind::SubmitDialog)}));

    // These are the characters that TranslateMessage would make from the keys. The field must
    // swallow the first two and let an ordinary letter through.
    w.type(user, L'\t');
    w.type(user, L'\r');
    w.type(user, L'k');
    EXPECT_EQ(w.textOf(user), L"k") << "tab and return never reach the text";

    // Alt+Left arrives as a system key.
    w.holdKeys({VK_MENU});
    // Bit 29 is set while Alt is held. The key table holds VK_MENU as well, so the state read from
    // either place agrees.
    SendMessageW(user, WM_SYSKEYDOWN, VK_LEFT, 1 | (1 << 29));
    w.holdKeys({});
    ASSERT_FALSE(w.actions.empty());
    EXPECT_EQ(w.actions.back(), Action(ActionKind::Back));

    w.key(user, VK_ESCAPE);
    EXPECT_EQ(w.state.modal, ModalKind::None);
}

TEST(FieldsWin, TypingAnEmailEmptiesTheCodeThroughTheWindowsNotification) {
    FieldWindow w;
    w.paintLogin(LoginMode::Register);
    SetWindowTextW(w.field(fields::kLoginCode), L"123456");
    w.pump();
    // Set after the code is filled in, so that its clearing can only come from typing in the email
    // field.
    w.state.authError = "验证码错误";
    w.type(w.field(fields::kLoginEmail), L'x');
    EXPECT_EQ(w.textOf(w.field(fields::kLoginCode)), L"");
    EXPECT_EQ(w.state.authError, "");
    w.type(w.field(fields::kLoginCode), L'a');
    EXPECT_EQ(w.textOf(w.field(fields::kLoginCode)), L"") << "digits only";
}

TEST(FieldsWin, AFieldCutByTheClipIsHiddenAndColoursComeFromItsRecord) {
    FieldWindow w;
    w.paintLogin(LoginMode::Login);
    HWND user = w.field(fields::kLoginUser);
    ASSERT_TRUE(IsWindowVisible(user));
    // The clip runs from y 300 to 756. The user's box, 281 to 317, is cut, while the password's
    // box, 347 to 383, lies wholly inside and stays visible.
    Gdiplus::RectF clip(0, 300, 1200, 456);  // cuts the first input box at y 281
    w.paint(&clip);
    EXPECT_FALSE(IsWindowVisible(user));
    EXPECT_TRUE(IsWindowVisible(w.field(fields::kLoginPass)));

    winutil::WindowDc dc(w.host);
    HBRUSH brush = fieldColors(user, dc.get());
    EXPECT_NE(brush, nullptr);
    // A COLORREF has blue in its high byte and red in its low one: this is red 0x0F, green 0x11,
    // blue 0x17.
    EXPECT_EQ(GetBkColor(dc.get()), 0x0017110Fu);
    EXPECT_EQ(GetTextColor(dc.get()), 0x00EEE8E6u);
    EXPECT_EQ(fieldColors(w.host, dc.get()), nullptr) << "not a field";
}

TEST(FieldsWin, ReleaseDestroysControlsAndBrushes) {
    FieldWindow w;
    w.paintLogin(LoginMode::Login);
    HWND user = w.field(fields::kLoginUser);
    // The window and brush handles are copied out first, because the record that holds them is
    // gone after the release.
    auto brush = static_cast<HGDIOBJ>(findField(fields::kLoginUser)->background);
    ASSERT_EQ(GetObjectType(brush), static_cast<DWORD>(OBJ_BRUSH));
    releasePageCaches();
    EXPECT_FALSE(IsWindow(user));
    // GetObjectType gives 0 for a handle that no longer names a GDI object.
    EXPECT_EQ(GetObjectType(brush), 0u);
    EXPECT_EQ(findField(fields::kLoginUser), nullptr);
    EXPECT_TRUE(hitRegions().empty());
    w.paintLogin(LoginMode::Login);
    EXPECT_TRUE(IsWindowVisible(w.field(fields::kLoginUser))) << "a later paint makes them again";
}

}  // namespace
}  // namespace qv::canvastest
