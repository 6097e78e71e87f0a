// The stub painters: the dispatcher reaches each page kind's own painter
// (each stub shows its page's title), and the stub dialog records the
// regions every dialog painter owes the overlay.
#include <gtest/gtest.h>

#include "native/windows/app/canvas/framework/tests/support/page_env.h"
#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/page_table.h"

namespace qv::canvastest {
namespace {

// Routes to a page kind, paints through the dispatcher and compares the first text drawn with the
// title expected of that kind. The search title is built from the route's parameter, so "星" must
// come back as "「星」", which shows that the parameter reaches the painter too.
TEST(StubPages, EachKindReachesItsPainter) {
    struct Case {
        PageKind kind;
        const char* param;
        const char* title;
    };
    const Case cases[] = {
        {PageKind::Search, "星", "「星」"},
        {PageKind::History, "", "观看历史"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        PageEnv env;
        env.state.route = Route{c.kind, c.param, 0};
        pages::paintPage(env.painter);
        // Stops here when nothing was drawn, since front() on an empty list is undefined.
        ASSERT_FALSE(env.canvas.texts().empty());
        EXPECT_EQ(env.canvas.texts().front()->text, c.title);
        EXPECT_TRUE(env.painter.regions.empty()) << "stubs register nothing";
    }
}

// Paints the dialog over a 1200 by 756 window twice, idle and then busy, and checks the regions
// registered.
TEST(StubDialog, BackdropBoxAndCloseGlyph) {
    PageEnv env;
    env.state.modal = ModalKind::NewPlaylist;
    pages::paintModalAndToast(env.painter, 1200, 756);
    ASSERT_NE(env.regionWithId(regions::kDialogBackdrop), nullptr);
    EXPECT_EQ(env.regionWithId(regions::kDialogBackdrop)->rect, (Rect{0, 0, 1200, 756}));
    EXPECT_EQ(env.regionWithId(regions::kDialogBackdrop)->action.kind, ActionKind::CancelDialog);
    // The box has a region of its own with no action, unlike the backdrop, whose action cancels
    // the dialog.
    EXPECT_EQ(env.regionWithId(regions::kDialogBox)->action.kind, ActionKind::None);
    EXPECT_EQ(env.regionWithId(regions::kDialogClose)->action.kind, ActionKind::CancelDialog);
    EXPECT_EQ(env.regionsOf(ActionKind::SubmitDialog).size(), 1u);

    // A new paint begins before the busy check, because the submit region of the first one must
    // not be counted.
    env.repaint();
    env.state.formBusy = true;
    pages::paintModalAndToast(env.painter, 1200, 756);
    EXPECT_TRUE(env.regionsOf(ActionKind::SubmitDialog).empty()) << "no submit while busy";
    EXPECT_NE(env.canvas.findText("处理中…"), nullptr);
}

TEST(StubDialog, AForcedUpdateCannotBeClosed) {
    PageEnv env;
    env.state.env = parseJson(R"({"app_version":"1.0.6"})");
    // A "must" of 1 makes the update forced. The backdrop then keeps its region but loses the
    // cancel action, while the close glyph gets no region at all.
    env.state.update = parseJson(R"({"version":"2.0","must":1})");
    env.state.modal = ModalKind::Update;
    pages::paintModalAndToast(env.painter, 1200, 756);
    EXPECT_EQ(env.regionWithId(regions::kDialogBackdrop)->action.kind, ActionKind::None);
    EXPECT_EQ(env.regionWithId(regions::kDialogClose), nullptr);
}

}  // namespace
}  // namespace qv::canvastest
