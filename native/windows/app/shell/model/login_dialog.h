// Reply handlers of the login dialog's requests (the dialog's own operations
// are AppState members: showLoginDialog, closeModal, setLoginMode).
#pragma once

#include <cstdint>
#include <string>

#include "native/windows/app/shell/base/platform.h"
#include "native/windows/app/shell/model/request_layer.h"

namespace qv {

class AppState;

// Reply of GET "/users/check-username" sent with the username-check
// generation captured then: marks the name available or taken, or the check
// as too frequent; anything else leaves the check at none.
// Reply of qv_refresh_profile on the UI thread: stores the reply's auth and
// profile; an expired login drops the profile, says so and opens the login
// dialog; then the continuation (may be empty) runs.
void onProfileRefreshed(AppState& state, const std::string& reply, const Closure& continuation);

void onUsernameChecked(AppState& state, const ApiResponse& response, int32_t generation);

}  // namespace qv
