// How code below the controller asks for another page of the main window
// (the player's VIP gate, later its side panel) or for the current one afresh
// (after the account changed): the controller's navigation
// implements it and start-up installs it. With none installed, a request
// does nothing.
#pragma once

#include "native/windows/app/shell/model/app_state.h"

namespace qv {

class Navigator {
  public:
    virtual ~Navigator() = default;
    virtual void navigate(AppState& state, const Route& route) = 0;
    // Loads the current page afresh after the logged-in account changed.
    virtual void reloadForAccount(AppState& state) { (void)state; }
};

// The installed navigator (null: none).
Navigator* navigator();
void setNavigator(Navigator* navigator);

// Goes to route through the installed navigator, as AppState::navigate would.
void requestNavigation(AppState& state, const Route& route);
// The current page loaded afresh for the new account, through the navigator.
void requestAccountReload(AppState& state);

}  // namespace qv
