// AppState::loadPage: a new page generation, then the requests of the
// current route's page from the page table's loader of its kind.
#include "native/windows/app/pages/page_table.h"
#include "native/windows/app/shell/model/app_state.h"

namespace qv {

void AppState::loadPage() {
    page.pageGeneration = ++lastPageGeneration;
    page.pageKey = route.key();
    const pages::PageRow* row = pages::pageRow(route.page);
    if (row && row->load) row->load(*this);
}

}  // namespace qv
