// The action controller: every click's, key's and field's action, the
// reloads that keep the user's place, the login form's submission and the
// account tasks. All of it runs on the UI thread against one AppState;
// service calls go through the request layer, core calls through the seam.
//
//   actions.cpp             the program's entry: trace, then handleAction
//   dispatcher.cpp          guards, the handler table, the small kinds
//   navigation_actions.cpp  navigation, search, suggestions, filters, strips
//   title_actions.cpp       favourites, votes, ratings, comments, playlists, history
//   dialog_actions.cpp      opening and submitting the form dialogs
//   payment_actions.cpp     VIP purchase, recharge orders, payment queries
//   page_loader.cpp         loadPage (each kind's requests: its file in pages/)
//   login_dialog.cpp        submitLoginForm, sendEmailCode and their tasks
//   navigation.cpp, bootstrap.cpp   history and the start-up bootstrap
#pragma once

#include "native/windows/app/canvas/toolkit/action.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/app_seams.h"

namespace qv::controller {

// Runs one action against the state: the guards, then the kind's handler.
void handleAction(AppState& state, const canvas::Action& action);

// The navigator start-up installs: it carries out AppState's navigation,
// page loads, bootstrap and login form (app_seams.h).
Navigator& controllerNavigator();

// AppState::loadPage with the user's position in the page kept (page
// number, filters, tabs, line and range).
void reloadKeepingState(AppState& state);

// After the logged-in account changed: the current page loaded afresh, so no
// list, tab, mark or filter of the previous user's stays on it.
void reloadForAccount(AppState& state);

}  // namespace qv::controller
