// Closures posted as WM_RUN_CLOSURE messages to a real window and run by a
// real message loop, including the posts that meet a window that is gone.
#include <windows.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "native/windows/app/shell/base/base_objects.h"
#include "native/windows/app/shell/base/platform.h"
#include "native/windows/app/shell/base/workers.h"
#include "native/windows/app/shell/model/tests/fakes/closure_probe.h"

namespace qv {
namespace {

LRESULT CALLBACK testWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_RUN_CLOSURE) {
        runPostedClosure(reinterpret_cast<void*>(lParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

using shelltest::Probe;

// Takes and dispatches every message already queued for this thread.
void pumpPending() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

class PostingWin : public ::testing::Test {
  protected:
    FreshBase world;

    void SetUp() override {
        WNDCLASSW wc{};
        wc.lpfnWndProc = testWindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuorvexPostingTest";
        RegisterClassW(&wc);  // already registered by an earlier test: fine
        window_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  wc.hInstance, nullptr);
        ASSERT_NE(window_, nullptr);
        setShellPlatform(&windowsShellPlatform());
        uiWindow() = window_;
        uiAlive() = true;
    }
    void TearDown() override {
        // Closures still queued end with the world, unrun.
        uiAlive() = false;
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
        pumpPending();
    }

    HWND window_ = nullptr;
};

TEST_F(PostingWin, ClosuresFromManyThreadsRunOnTheUiThreadInEachThreadsOrder) {
    constexpr int kThreads = 6;
    constexpr int kPosts = 150;
    const DWORD uiThread = GetCurrentThreadId();
    std::vector<std::vector<int>> seen(kThreads);
    int offThread = 0;
    int ran = 0;
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_TRUE(runDetached([&, t] {
            for (int i = 0; i < kPosts; ++i) {
                postToUi([&, t, i] {
                    seen[t].push_back(i);
                    if (GetCurrentThreadId() != uiThread) ++offThread;
                    ++ran;
                });
            }
        }));
    }
    MSG msg;
    while (ran < kThreads * kPosts && GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);

    EXPECT_EQ(offThread, 0);
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(kPosts));
        for (int i = 0; i < kPosts; ++i) EXPECT_EQ(seen[t][i], i);
    }
    EXPECT_EQ(pendingPostedClosures(), 0u);
}

TEST_F(PostingWin, APostToAWindowThatIsGoneDestroysTheClosureWithoutRunningIt) {
    ASSERT_TRUE(DestroyWindow(window_));
    Probe probe;
    postToUi(probe.closure());  // uiAlive() still set: the post itself fails
    EXPECT_EQ(probe.destroyed, 1);
    pumpPending();
    EXPECT_EQ(probe.ran, 0);
    EXPECT_EQ(probe.destroyed, 1);
    EXPECT_EQ(pendingPostedClosures(), 0u);
}

TEST_F(PostingWin, ClosuresQueuedWhenTheWindowIsDestroyedAreDestroyedNotRunNotLeaked) {
    Probe probes[4];
    for (Probe& p : probes) postToUi(p.closure());
    EXPECT_EQ(pendingPostedClosures(), 4u);

    // The main window's teardown: the flag, the window, then the leftovers.
    uiAlive() = false;
    ASSERT_TRUE(DestroyWindow(window_));
    EXPECT_EQ(discardPostedClosures(), 4u);
    pumpPending();
    for (Probe& p : probes) {
        EXPECT_EQ(p.ran, 0);
        EXPECT_EQ(p.destroyed, 1);
    }

    Probe late;
    postToUi(late.closure());
    EXPECT_EQ(late.ran, 0);
    EXPECT_EQ(late.destroyed, 1);
}

}  // namespace
}  // namespace qv
