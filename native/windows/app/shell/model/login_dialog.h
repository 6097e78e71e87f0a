// Reply handlers of the login dialog's requests (the dialog's own operations
// are AppState members: showLoginDialog, closeModal, setLoginMode).
#pragma once

#include <cstdint>
#include <string>

#include "native/windows/app/shell/base/platform.h"
#include "native/windows/app/shell/model/request_layer.h"

namespace qv {

class AppState;

// Reply of qv_refresh_profile on the UI thread, for the account generation
// captured when it started (a reply of an earlier account is dropped): takes
// the reply's auth (adoptAuth; another account reloads the page), keeps the
// profile held unless the reply has one, and on an expired login says so
// and opens the login dialog; then the continuation (may be empty) runs.
void onProfileRefreshed(AppState& state, const std::string& reply, int32_t accountGeneration,
                        const Closure& continuation);

// Reply of GET "/users/check-username" sent with the username-check
// generation captured then: marks the name available or taken, or the check
// as too frequent; anything else leaves the check at none.
void onUsernameChecked(AppState& state, const ApiResponse& response, int32_t generation);

}  // namespace qv
