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

// Step 1: rebuild the page state, keeping what must survive this load: each
// record of UiState survives as a whole (app_state.h says which and when).
void rebuildPageState(AppState& s) {
    UiState& old = s.page;
    UiState fresh;
    static_cast<LastingPageState&>(fresh) = old;
    if (fresh.payMethod.empty()) fresh.payMethod = "alipay";
    if (keepPageState()) {
        static_cast<PagePlace&>(fresh) = old;
        fresh.pageNumber = std::max(1, fresh.pageNumber);
        if (fresh.tab.empty()) fresh.tab = "all";
        if (fresh.orderBy.empty()) fresh.orderBy = "create_time";
    }
    // A dialog that acts on this page's context keeps it through a reload of
    // the same page; on another page it is closed, so a reload can never turn
    // an edit into a new paid request.
    if (controller::dialogUsesPageContext(s.modal)) {
        if (old.pageKey == s.route.key()) {
            static_cast<DialogContext&>(fresh) = old;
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
