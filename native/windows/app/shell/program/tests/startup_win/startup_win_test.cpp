// runProgram on a thread of its own whose main window is refused (a CBT hook
// fails its creation, as a lack of resources would): start-up returns 1, and
// on the way out GDI+ was shut down and the thread's COM apartment, alive
// while the window was being made, uninitialised.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <thread>

#include "native/windows/app/shell/program/main_window_win.h"
#include "native/windows/app/shell/program/ui_thread_scope_win.h"

namespace qv {
namespace {

struct Seen {
    bool asked = false;
    HRESULT comDuringStart = S_OK;
    int gdiplusDuringStart = 0;
};
Seen seen;

LRESULT CALLBACK refuseMainWindow(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        auto* create = reinterpret_cast<CBT_CREATEWNDW*>(lParam);
        LPCWSTR cls = create->lpcs->lpszClass;
        if (!IS_INTRESOURCE(cls) && std::wstring(cls) == kMainWindowClass) {
            seen.asked = true;
            // A thread in a single-threaded apartment cannot join the other kind.
            seen.comDuringStart = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            if (SUCCEEDED(seen.comDuringStart)) CoUninitialize();
            seen.gdiplusDuringStart = GdiplusSession::running();
            return 1;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(Startup, AMainWindowThatCannotBeMadeStillStopsGdiplusAndCom) {
    // The core keeps its state in a folder of its own.
    std::filesystem::path home = std::filesystem::temp_directory_path() /
                                 ("qv-startup-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(home);
    SetEnvironmentVariableW(L"APPDATA", home.wstring().c_str());

    int code = 0;
    HRESULT comAfter = E_FAIL;
    int gdiplusAfter = -1;
    std::thread ui([&] {
        HHOOK hook = SetWindowsHookExW(WH_CBT, refuseMainWindow, nullptr, GetCurrentThreadId());
        ASSERT_NE(hook, nullptr);
        code = runProgram(GetModuleHandleW(nullptr), SW_HIDE, ProgramOptions{});
        UnhookWindowsHookEx(hook);
        gdiplusAfter = GdiplusSession::running();
        comAfter = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        if (SUCCEEDED(comAfter)) CoUninitialize();
    });
    ui.join();

    ASSERT_TRUE(seen.asked) << "start-up got as far as the main window";
    EXPECT_EQ(code, 1);
    EXPECT_EQ(seen.comDuringStart, RPC_E_CHANGED_MODE) << "the UI thread was apartment-threaded";
    EXPECT_EQ(seen.gdiplusDuringStart, 1);
    EXPECT_EQ(gdiplusAfter, 0) << "GDI+ was shut down";
    EXPECT_EQ(comAfter, S_OK) << "the apartment was uninitialised";
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}

}  // namespace
}  // namespace qv
