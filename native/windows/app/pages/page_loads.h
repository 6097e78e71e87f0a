// The loaders of the page table: the requests of each page kind's load, each
// defined in its page's file. Each runs inside AppState::loadPage (the
// controller's), after the page state was rebuilt and the new generation
// taken; every request carries that generation, and its reply is dropped once
// the generation is no longer the current one.
#pragma once

#include "native/windows/app/shell/model/app_state.h"

namespace qv::pages {

void loadHome(AppState& s);     // home_page.cpp
void loadChannel(AppState& s);  // home_page.cpp
void loadFilter(AppState& s);
void loadSearch(AppState& s);
void loadDetail(AppState& s);
void loadPlaylists(AppState& s);
void loadPlaylistDetail(AppState& s);
void loadRequests(AppState& s);
void loadRichList(AppState& s);
void loadHistory(AppState& s);
void loadFavorites(AppState& s);
void loadAccount(AppState& s);
void loadVip(AppState& s);
void loadRecharge(AppState& s);
void loadSettingsPage(AppState& s);
void loadAbout(AppState& s);

}  // namespace qv::pages
