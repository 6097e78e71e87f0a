// The requests of each page kind's load: the loader column of the page
// table. Each runs inside AppState::loadPage (the controller's), after the
// page state was rebuilt and the new generation taken; every request carries
// that generation and its reply (page_replies.h) is dropped once it is old.
#pragma once

#include <string>
#include <string_view>

#include "native/windows/app/shell/model/app_state.h"

namespace qv::pages {

void loadHome(AppState& s);
void loadChannel(AppState& s);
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

// A text as one path segment: letters, digits and - _ . ! ~ * ' ( ) kept,
// every other byte as %XX; a segment of only "." or ".." has its dots
// encoded too, so a query can never step to another endpoint.
std::string percentEncode(std::string_view text);

}  // namespace qv::pages
