// The page table: one row per page kind with its painter and its loader (the
// requests of a page load; null while a page loads nothing of its own).
// Adding a page is one file in this folder and one row here.
//
// The dispatcher (paintPage) and the dialog and toast layer
// (paintModalAndToast) are what the main window's paint calls.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "native/windows/app/canvas/framework/page_painter.h"
#include "native/windows/app/shell/model/app_state.h"

namespace qv::pages {

inline constexpr int32_t kPageKinds = 16;

struct PageRow {
    PageKind kind;
    void (*paint)(canvas::PagePainter& painter);
    void (*load)(AppState& state);  // may be null
};

// Rows in PageKind order.
const std::array<PageRow, kPageKinds>& pageTable();
// The row of a kind; null for a kind outside the table.
const PageRow* pageRow(PageKind kind);

// Paints the content area for the current route's page kind; kinds outside
// the table paint nothing.
void paintPage(canvas::PagePainter& painter);

// Whether the current page still waits for what decides its length: its
// main reply, or on the detail page the comment page.
bool pageAwaitsData(const AppState& state);

// After a paint of the current page (route key) whose content allows a
// scroll of at most maxScroll: a page that got shorter pulls its stored
// offset back. A paint while the page awaits its data leaves the offset
// alone: its empty slots say nothing of how long the page will be, and the
// user's place (after Back, a reload, the comment pager) must survive them.
void settleScrollOffset(AppState& state, const std::string& key, int32_t maxScroll);

// The layers over every page: the open dialog (the page's regions are
// dropped first, so nothing under it can be clicked or hovered), then the
// toast above it.
void paintModalAndToast(canvas::PagePainter& painter, float clientWidth, float clientHeight);

// The open modal dialog (dialogs.cpp).
void paintModal(canvas::PagePainter& painter, float clientWidth, float clientHeight);

}  // namespace qv::pages
