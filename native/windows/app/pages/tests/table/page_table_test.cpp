// The page table: one row per page kind, found by its kind, and the
// dispatcher painting the current route's row.
#include "native/windows/app/pages/page_table.h"

#include <gtest/gtest.h>

#include "native/windows/app/canvas/framework/tests/support/page_env.h"

namespace qv {
namespace {

using canvastest::PageEnv;

// Casts the numbers from 0 up to kPageKinds to page kinds, so the kinds have to be numbered
// without gaps. Comparing the row's own kind with the one asked for catches a row that is
// misplaced or stands in for another.
TEST(PageTable, EveryKindHasItsOwnRowWithAPainter) {
    for (int32_t n = 0; n < pages::kPageKinds; ++n) {
        SCOPED_TRACE(n);
        auto kind = static_cast<PageKind>(n);
        const pages::PageRow* row = pages::pageRow(kind);
        // The checks below dereference the row, so a missing one ends the test.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->kind, kind);
        EXPECT_NE(row->paint, nullptr);
    }
}

TEST(PageTable, KindsOutsideTheTableHaveNoRowAndPaintNothing) {
    // One below the first kind, the first number past the last, and one far beyond.
    for (int32_t n : {-1, pages::kPageKinds, 99}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(pages::pageRow(static_cast<PageKind>(n)), nullptr);
        PageEnv env;
        // The dispatcher must cope with a route whose kind has no row: no drawing and no regions.
        env.state.route.page = static_cast<PageKind>(n);
        pages::paintPage(env.painter);
        EXPECT_TRUE(env.canvas.ops.empty());
        EXPECT_TRUE(env.painter.regions.empty());
    }
}

TEST(PageTable, TheDispatcherPaintsTheCurrentRoutesPage) {
    struct Case {
        PageKind kind;
        const char* param;
        const char* text;  // drawn by that kind's page only
    };
    // The texts differ from page to page, so a route sent to the wrong painter fails to show its
    // own.
    const Case cases[] = {
        {PageKind::About, "", "Lumavo 桌面版"},
        {PageKind::Search, "星", "「星」"},
        {PageKind::History, "", "观看历史"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PageEnv env;
        env.state.route = Route{c.kind, c.param, 0};
        pages::paintPage(env.painter);
        EXPECT_NE(env.canvas.findText(c.text), nullptr);
    }
}

}  // namespace
}  // namespace qv
