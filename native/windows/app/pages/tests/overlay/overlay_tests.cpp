// The layers over every page: the open dialog takes every click, and the
// toast shows for 2600 ms above it, recording nothing.
#include <gtest/gtest.h>

#include "native/windows/app/canvas/framework/tests/support/page_env.h"
#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/account_ui.h"
#include "native/windows/app/pages/page_table.h"

namespace qv::canvastest {
namespace {

using namespace colors;

// The toast's pill: its first fill, of radius 18 in #161A23.
const DrawOp* toastPill(const RecordingCanvas& c) {
    std::vector<const DrawOp*> fills = c.named("toast", DrawOp::Kind::FillRoundRect);
    if (fills.empty()) return nullptr;
    EXPECT_EQ(fills[0]->radius, 18);
    EXPECT_EQ(fills[0]->brush.color, rgb(0x161A23));
    return fills[0];
}

TEST(Toast, ShowsFor2600MillisecondsOnTheInjectedClock) {
    PageEnv env;
    env.platform.setNow(1'000'000);
    env.state.showSuccessToast("已保存");
    struct Case {
        const char* name;
        uint64_t now;
        bool shown;
    };
    const Case cases[] = {
        {"at once", 1'000'000, true},
        {"one millisecond before expiry", 1'002'599, true},
        {"expiry equals now", 1'002'600, false},
        {"later", 1'010'000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env.platform.setNow(c.now);
        env.repaint();
        pages::paintModalAndToast(env.painter, 1200, 756);
        EXPECT_EQ(env.canvas.findText("已保存") != nullptr, c.shown);
        EXPECT_TRUE(env.painter.regions.empty()) << "a toast records no region";
    }
}

TEST(Toast, PillLayoutAndDotColours) {
    struct Case {
        ToastKind kind;
        Color dot;
    };
    const Case cases[] = {{ToastKind::Success, 0xff91cf3c},
                          {ToastKind::Error, 0xff5f5aff},
                          {ToastKind::Neutral, kPink}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        PageEnv env;
        env.state.showToast(c.kind, "提示文字");
        pages::paintModalAndToast(env.painter, 1200, 756);
        float t = RecordingCanvas::textWidth("提示文字", 13);
        const DrawOp* pill = toastPill(env.canvas);
        ASSERT_NE(pill, nullptr);
        EXPECT_EQ(pill->rect, (Rect{(1200 - (t + 36)) / 2, 66, t + 36, 36}));
        auto fills = env.canvas.ofKind(DrawOp::Kind::FillRoundRect);
        const DrawOp* dot = fills.back();
        EXPECT_EQ(dot->rect, (Rect{pill->rect.x + 14, 80, 8, 8}));
        EXPECT_EQ(dot->brush.color, c.dot);
        const DrawOp* text = env.canvas.findText("提示文字");
        EXPECT_EQ(text->rect, (Rect{pill->rect.x + 28, 66, t, 36}));
        EXPECT_EQ(text->color, kLight);
    }
}

TEST(Toast, AWideTextIsCentredPastTheLeftEdgeUntrimmed) {
    PageEnv env;
    std::string longText(300, 'x');
    env.state.showErrorToast(longText);
    pages::paintModalAndToast(env.painter, 800, 600);
    const DrawOp* pill = toastPill(env.canvas);
    ASSERT_NE(pill, nullptr);
    EXPECT_LT(pill->rect.x, 0);
    EXPECT_FLOAT_EQ(pill->rect.x + pill->rect.width / 2, 400);
    EXPECT_EQ(env.canvas.findText(longText)->rect.width, RecordingCanvas::textWidth(longText, 13));
}

TEST(Modal, ThePageUnderADialogCannotBeClicked) {
    PageEnv env;
    env.painter.drawButton(0, 100, 120, 40, "页面按钮", ButtonStyle::Normal, act(ActionKind::Play),
                           1);
    env.state.modal = ModalKind::Confirm;
    env.state.showSuccessToast("完成");
    pages::paintModalAndToast(env.painter, 1200, 756);
    EXPECT_EQ(env.regionWithId(1), nullptr);
    ASSERT_NE(env.regionWithId(regions::kDialogBackdrop), nullptr);
    EXPECT_EQ(env.regionWithId(regions::kDialogBackdrop)->action.kind, ActionKind::CancelDialog);
    EXPECT_NE(env.regionWithId(regions::kDialogBox), nullptr);
    EXPECT_NE(env.regionWithId(regions::kDialogClose), nullptr);
    finishPaint(env.painter);
    // Where the page button lay, only the dialog's backdrop answers.
    EXPECT_EQ(hitRegions()[static_cast<size_t>(hitTest(240, 180))].id, regions::kDialogBackdrop);
    // The toast is drawn after the dialog, so above it.
    EXPECT_EQ(env.canvas.texts().back()->text, "完成");
}

TEST(Modal, NoDialogKeepsThePageRegions) {
    PageEnv env;
    env.painter.drawButton(0, 100, 120, 40, "页面按钮", ButtonStyle::Normal, act(ActionKind::Play),
                           1);
    pages::paintModalAndToast(env.painter, 1200, 756);
    EXPECT_NE(env.regionWithId(1), nullptr);
    EXPECT_EQ(env.regionWithId(regions::kDialogBackdrop), nullptr);
}

}  // namespace
}  // namespace qv::canvastest
