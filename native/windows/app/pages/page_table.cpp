#include "native/windows/app/pages/page_table.h"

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

const std::array<PageRow, kPageKinds>& pageTable() {
    static const std::array<PageRow, kPageKinds> rows{{
        {PageKind::Home, paintHomePage, nullptr},
        {PageKind::Channel, paintChannelPage, nullptr},
        {PageKind::Filter, paintFilterPage, nullptr},
        {PageKind::Search, paintSearchPage, nullptr},
        {PageKind::Detail, paintDetailPage, nullptr},
        {PageKind::Playlists, paintPlaylistsPage, nullptr},
        {PageKind::PlaylistDetail, paintPlaylistDetailPage, nullptr},
        {PageKind::Requests, paintRequestsPage, nullptr},
        {PageKind::RichList, paintRichListPage, nullptr},
        {PageKind::History, paintHistoryPage, nullptr},
        {PageKind::Favorites, paintFavoritesPage, nullptr},
        {PageKind::Account, paintAccountPage, nullptr},
        {PageKind::Vip, paintVipPage, nullptr},
        {PageKind::Recharge, paintRechargePage, nullptr},
        {PageKind::Settings, paintSettingsPage, nullptr},
        {PageKind::About, paintAboutPage, nullptr},
    }};
    return rows;
}

const PageRow* pageRow(PageKind kind) {
    auto n = static_cast<int32_t>(kind);
    if (n < 0 || n >= kPageKinds) return nullptr;
    const PageRow& row = pageTable()[static_cast<std::size_t>(n)];
    return row.kind == kind ? &row : nullptr;
}

void paintPage(PagePainter& p) {
    if (const PageRow* row = pageRow(p.app->route.page); row && row->paint) row->paint(p);
}

void paintModalAndToast(PagePainter& p, float clientWidth, float clientHeight) {
    if (p.app->modal != ModalKind::None) {
        p.regions.clear();
        paintModal(p, clientWidth, clientHeight);
    }
    p.paintToast(clientWidth, clientHeight);
}

}  // namespace qv::pages
