#include "native/windows/app/controller/bootstrap.h"

#include "native/windows/app/controller/handlers.h"
#include "native/windows/app/shell/base/json_value.h"
#include "native/windows/app/shell/base/workers.h"
#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/request_layer.h"

namespace qv {

std::string bootstrapFailure(const std::string& bootstrapText) {
    JsonValue root = parseJson(bootstrapText);
    std::string error = root.member("error").asString();
    if (!error.empty()) return error;
    if (!root.isObject()) return kBootstrapUnreadable;
    const JsonValue& ok = root.member("ok");
    if (!ok.isNull() && !ok.asBool()) {
        std::string message = root.member("message").asString();
        return message.empty() ? std::string(kBootstrapUnreadable) : message;
    }
    return {};
}

void controller::startBootstrap(AppState& s, bool manual) {
    if (s.bootstrapRunning) return;
    s.bootstrapRunning = true;
    if (!manual) {
        s.bootstrapError.clear();
        s.connecting = true;
    }
    s.repaint();
    if (runAsync([state = &s, manual] { bootstrapTask(state, manual); })) return;
    // No worker: end as a failed attempt, so Retry or the check can run again.
    s.bootstrapRunning = false;
    if (manual) {
        s.showErrorToast("检查更新失败，请稍后重试");
    } else {
        s.connecting = false;
        s.ready = false;
        s.bootstrapError = "无法启动连接任务";
    }
    s.repaint();
}

void bootstrapTask(AppState* state, bool manual) {
    // The requests wait for the first frame: drawn beside them, it takes
    // longer, and the reply is handled after it anyway.
    awaitFirstFrame();
    BootstrapReply reply;
    reply.state = state;
    reply.manual = manual;
    reply.bootstrapText = takeCoreString(coreApi().qv_bootstrap());
    reply.envText = takeCoreString(coreApi().qv_env());
    reply.authText = takeCoreString(coreApi().qv_auth());
    postToUi([reply = std::move(reply)] { handleBootstrapReply(reply); });
}

void handleBootstrapReply(const BootstrapReply& reply) {
    AppState& s = *reply.state;
    JsonValue root = parseJson(reply.bootstrapText);
    s.env = parseJson(reply.envText);
    s.bootstrapRunning = false;
    if (!reply.manual) {
        s.bootstrapError = bootstrapFailure(reply.bootstrapText);
        s.adoptAuth(parseJson(reply.authText));
        s.connecting = false;
        s.ready = s.bootstrapError.empty();
    }
    const JsonValue& version = root.member("version");
    if (version.isObject()) {
        s.update = version;
        s.updateStatus = JsonValue();
        if (s.updateRequired()) {
            s.modal = ModalKind::Update;
        } else if (s.updateAvailable()) {
            if (s.modal == ModalKind::None) s.modal = ModalKind::Update;
        } else {
            if (s.modal == ModalKind::Update) s.modal = ModalKind::None;
            if (reply.manual) s.showSuccessToast("已是最新版本");
        }
    } else if (reply.manual || s.updateRequired()) {
        s.showErrorToast("检查更新失败，请稍后重试");
    }
    if (!reply.manual && s.ready && !s.updateRequired()) {
        s.loadPage();
        if (s.isLoggedIn()) s.reloadProfile({});
    }
    s.repaint();
}

}  // namespace qv
