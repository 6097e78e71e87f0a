// The start-up bootstrap on a worker and its reply on the UI thread: whether
// the program is ready, what the connection-failure screen says, and whether
// the update dialog opens. The same task serves the manual update check.
#pragma once

#include <string>

namespace qv {

class AppState;

// Shown under "连接失败" when the core's reply is no bootstrap result at all.
inline constexpr const char* kBootstrapUnreadable = "服务响应无效";

// What the worker posts: the three texts of qv_bootstrap, qv_env, qv_auth.
struct BootstrapReply {
    AppState* state = nullptr;
    bool manual = false;
    std::string bootstrapText;
    std::string envText;
    std::string authText;
};

// Worker thread: the three core calls, then handleBootstrapReply posted.
void bootstrapTask(AppState* state, bool manual);

// UI thread.
void handleBootstrapReply(const BootstrapReply& reply);

// The error text of a bootstrap reply; empty only for a real bootstrap
// result without "error". The core's refusals ({"ok":false,...}) and texts
// that are not JSON objects are failures, not "ready".
std::string bootstrapFailure(const std::string& bootstrapText);

}  // namespace qv
