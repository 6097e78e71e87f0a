// AppState::loadPage: the one operation that turns the current route into
// service requests.
//
//   step 1  the page state: what survives the load, the rest starts fresh
//   step 2  a new page generation (replies of older ones are dropped)
//   step 3  page-kind preparation (filter category, settings draft)
//   step 4  the page table's loader of the route's kind (in the page's file in pages/)
#include <algorithm>

#include "native/windows/app/controller/controller.h"
#include "native/windows/app/controller/controller_objects.h"
#include "native/windows/app/controller/handlers.h"
#include "native/windows/app/pages/page_table.h"
#include "native/windows/app/shell/model/app_state.h"

namespace qv {

namespace {

// Set only around a reload that keeps the user's place in the page.
bool& keepPageState() { return controllerObjects().keepPageState; }

// Step 1: rebuild the page state, keeping what must survive this load.
void rebuildPageState(AppState& s) {
    UiState& old = s.page;
    UiState fresh;
    // The settings draft and the recharge choices survive every load.
    fresh.draftHardwareDecode = old.draftHardwareDecode;
    fresh.draftAutoPlayNext = old.draftAutoPlayNext;
    fresh.draftResumePlayback = old.draftResumePlayback;
    fresh.draftDanmakuEnabled = old.draftDanmakuEnabled;
    fresh.draftDanmakuFontSize = old.draftDanmakuFontSize;
    fresh.draftDanmakuOpacity = old.draftDanmakuOpacity;
    fresh.draftDefaultQuality = old.draftDefaultQuality;
    fresh.rechargeAmount = old.rechargeAmount;
    fresh.orderId = old.orderId;
    fresh.payMethod = old.payMethod.empty() ? std::string("alipay") : old.payMethod;
    if (keepPageState()) {
        fresh.pageNumber = std::max(1, old.pageNumber);
        fresh.filters = old.filters;
        fresh.expandedRows = old.expandedRows;
        fresh.tab = old.tab.empty() ? std::string("all") : old.tab;
        fresh.orderBy = old.orderBy.empty() ? std::string("create_time") : old.orderBy;
        fresh.statusFilter = old.statusFilter;
        fresh.mineOnly = old.mineOnly;
        fresh.detailLine = old.detailLine;
        fresh.episodeRange = old.episodeRange;
        // The page stays on screen until the new replies replace it, so the
        // view does not collapse to a loading line under the user.
        fresh.data1 = old.data1;
        fresh.data2 = old.data2;
        fresh.data3 = old.data3;
        fresh.pageTotal = old.pageTotal;
    }
    // A dialog that acts on this page's context (the request being edited or
    // boosted, the plan being bought, what a confirmation deletes) keeps it
    // through a reload of the same page; on another page it is closed, so a
    // reload can never turn an edit into a new paid request.
    if (controller::dialogUsesPageContext(s.modal)) {
        if (old.pageKey == s.route.key()) {
            fresh.requestId = old.requestId;
            fresh.boostCoins = old.boostCoins;
            fresh.playlistPublic = old.playlistPublic;
            fresh.confirmText = old.confirmText;
            fresh.confirmAction = old.confirmAction;
            fresh.dialogPrefill = old.dialogPrefill;
            if (s.modal == ModalKind::MovieRequest || s.modal == ModalKind::CoinBoost) {
                fresh.data2 = old.data2;
            } else if (s.modal == ModalKind::VipPurchase) {
                fresh.data3 = old.data3;
            }
        } else {
            s.modal = ModalKind::None;
            s.formError.clear();
        }
    }
    s.page = std::move(fresh);
}

}  // namespace

void controller::loadPage(AppState& s) {
    rebuildPageState(s);
    s.page.pageKey = s.route.key();
    // Never reset, so two loads never share a generation.
    s.page.pageGeneration = ++s.lastPageGeneration;
    s.page.pageLoading = true;
    if (s.route.page == PageKind::Filter && !keepPageState() && !s.route.param.empty()) {
        s.page.filters["classify"] = s.route.param;
    }
    if (s.route.page == PageKind::Settings) s.loadSettings();
    const pages::PageRow* row = pages::pageRow(s.route.page);
    if (row && row->load) row->load(s);
}

void controller::reloadKeepingState(AppState& s) {
    keepPageState() = true;
    s.loadPage();
    keepPageState() = false;
}

}  // namespace qv
