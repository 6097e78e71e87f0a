// The action controller and page data: every click's handler, the page
// loader, the page response handlers, the login dialog's operations and the
// account tasks. All of it runs on the UI thread against one AppState; service
// calls go through the request layer, core calls through the core seam.
//
//   dispatcher.cpp          handleAction: guards, the handler table, the small kinds
//   navigation_actions.cpp  navigation, search, suggestions, filters, strips
//   title_actions.cpp       favourites, votes, ratings, comments, playlists, history
//   dialog_actions.cpp      opening and submitting the form dialogs
//   payment_actions.cpp     VIP purchase, recharge orders, payment queries
//   page_loader.cpp         loadPage: page state, generation, each page's requests
//   page_replies.cpp        the replies of the loader's requests
//   login_dialog.cpp        the login dialog and the account tasks
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "native/windows/app/canvas/action.h"
#include "native/windows/app/shell/app_state.h"

namespace qv::controller {

// Runs one action (a click's, a key's or a field's) against the state.
void handleAction(AppState& state, const canvas::Action& action);

// Issues the requests of the current route (see page_loader.cpp).
void loadPage(AppState& state);
// loadPage with the user's position in the page kept (page number, filters,
// tabs, line and range).
void reloadKeepingState(AppState& state);

// The login dialog and the account tasks.
void showLoginDialog(AppState& state);
void closeModal(AppState& state);
void reloadProfile(AppState& state, Closure continuation);
void onUsernameChecked(AppState& state, const ApiResponse& response, int32_t generation);
void onCommentsLoaded(AppState* state, int32_t generation, int32_t commentPage,
                      ApiResponse response);

// A text as one path segment: letters, digits and - _ . ! ~ * ' ( ) kept,
// every other byte as %XX; a segment of only "." or ".." has its dots
// encoded too, so a query can never step to another endpoint.
std::string percentEncode(std::string_view text);

// Wires the controller into the state's and the framework's operations.
void installController();

}  // namespace qv::controller
