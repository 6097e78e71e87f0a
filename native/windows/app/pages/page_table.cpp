/*
 * Ties every page kind to its painter and its loader, and decides what is painted for the current
 * route. paintPage looks up the route's kind through pageRow, which uses the kind's number as an
 * index into the table. After a paint, settleScrollOffset can lower the stored scroll offset, but
 * not while pageAwaitsData reports a pending reply. Dialog and toast are painted over the page by
 * paintModalAndToast.
 */
#include "native/windows/app/pages/page_table.h"

#include <algorithm>

#include "native/windows/app/pages/page_loads.h"

namespace qv::pages {

using canvas::PagePainter;

// The painters, one per page file.
void paintHomePage(PagePainter& p);
void paintChannelPage(PagePainter& p);
void paintFilterPage(PagePainter& p);
void paintSearchPage(PagePainter& p);
void paintDetailPage(PagePainter& p);
void paintPlaylistsPage(PagePainter& p);
void paintPlaylistDetailPage(PagePainter& p);
void paintRequestsPage(PagePainter& p);
void paintRichListPage(PagePainter& p);
void paintHistoryPage(PagePainter& p);
void paintFavoritesPage(PagePainter& p);
void paintAccountPage(PagePainter& p);
void paintVipPage(PagePainter& p);
void paintRechargePage(PagePainter& p);
void paintSettingsPage(PagePainter& p);
void paintAboutPage(PagePainter& p);

// Built on the first call and shared from then on, so the row pointers given out by pageRow stay
// valid. A new kind needs its row at the position of its enum value, and kPageKinds raised to
// match.
const std::array<PageRow, kPageKinds>& pageTable() {
    static const std::array<PageRow, kPageKinds> rows{{
        {PageKind::Home, paintHomePage, loadHome},
        {PageKind::Channel, paintChannelPage, loadChannel},
        {PageKind::Filter, paintFilterPage, loadFilter},
        {PageKind::Search, paintSearchPage, loadSearch},
        {PageKind::Detail, paintDetailPage, loadDetail},
        {PageKind::Playlists, paintPlaylistsPage, loadPlaylists},
        {PageKind::PlaylistDetail, paintPlaylistDetailPage, loadPlaylistDetail},
        {PageKind::Requests, paintRequestsPage, loadRequests},
        {PageKind::RichList, paintRichListPage, loadRichList},
        {PageKind::History, paintHistoryPage, loadHistory},
        {PageKind::Favorites, paintFavoritesPage, loadFavorites},
        {PageKind::Account, paintAccountPage, loadAccount},
        {PageKind::Vip, paintVipPage, loadVip},
        {PageKind::Recharge, paintRechargePage, loadRecharge},
        {PageKind::Settings, paintSettingsPage, loadSettingsPage},
        {PageKind::About, paintAboutPage, loadAbout},
    }};
    return rows;
}

const PageRow* pageRow(PageKind kind) {
    auto n = static_cast<int32_t>(kind);
    if (n < 0 || n >= kPageKinds) return nullptr;
    const PageRow& row = pageTable()[static_cast<std::size_t>(n)];
    // A row standing at the wrong position gives null, so a misordered table paints nothing for
    // that kind instead of painting another page.
    return row.kind == kind ? &row : nullptr;
}

void paintPage(PagePainter& p) {
    if (const PageRow* row = pageRow(p.app->route.page); row && row->paint) row->paint(p);
}

bool pageAwaitsData(const AppState& state) {
    return state.page.pageLoading || state.page.commentsLoading;
}

void settleScrollOffset(AppState& state, const std::string& key, int32_t maxScroll) {
    int32_t& stored = state.scrollOffsets[key];
    if (pageAwaitsData(state)) return;
    // Only ever lowers the offset: with a maximum of 600, a stored 900 becomes 600 and a stored
    // 200 stays.
    stored = std::min(stored, maxScroll);
}

void paintModalAndToast(PagePainter& p, float clientWidth, float clientHeight) {
    if (p.app->modal != ModalKind::None) {
        p.regions.clear();
        paintModal(p, clientWidth, clientHeight);
    }
    p.paintToast(clientWidth, clientHeight);
}

}  // namespace qv::pages
