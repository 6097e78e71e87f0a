#include "native/windows/app/shell/model/request_layer.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "native/windows/app/shell/base/platform.h"
#include "native/windows/app/shell/base/workers.h"
#include "native/windows/app/shell/model/app_state.h"

namespace qv {

std::string takeCoreString(char* text) {
    if (text == nullptr) return {};
    std::string copy(text);
    coreApi().qv_free(text);
    return copy;
}

std::string requestBodyFor(std::string_view method, std::string_view body) {
    if (method == "GET" || method == "DELETE") return {};
    return body.empty() ? std::string("{}") : std::string(body);
}

std::string buildJsonBody(const ApiParams& params) {
    JsonValue object = makeJsonObject();
    bool any = false;
    for (const auto& [name, value] : params) {
        if (value.empty()) continue;
        setJsonMember(object, name, makeJsonString(value));
        any = true;
    }
    return any ? object.toJson() : std::string();
}

ApiResponse parseApiResponse(std::string_view envelope) {
    ApiResponse r;
    r.root = parseJson(envelope);
    r.code = r.root.member("code").asInt();
    r.httpStatus = r.root.member("http_status").asInt();
    r.message = r.root.member("message").asString();
    r.errorType = r.root.member("error").member("type").asString();
    r.data = r.root.member("data");
    if (r.message.empty() && !r.succeeded()) r.message = kRequestFailed;
    return r;
}

void runApiTask(const ApiRequestTask& task) {
    std::string query = buildJsonBody(task.params);
    std::string reply = takeCoreString(coreApi().qv_request(task.method.c_str(), task.path.c_str(),
                                                            query.c_str(), task.body.c_str()));
    postToUi([callback = task.callback, response = parseApiResponse(reply)] {
        if (callback) callback(response);
    });
}

void apiRequest(const std::string& method, const std::string& path, const ApiParams& params,
                const std::string& body, ApiCallback callback) {
    ApiCallback forward = [callback = std::move(callback)](ApiResponse response) {
        // The app follows a refused login before any handler sees the reply,
        // so nothing of the user it belonged to stays on screen.
        if (isLoginRefusal(response)) AppState::instance().loginRefused();
        if (callback) callback(std::move(response));
    };
    auto task = std::make_shared<ApiRequestTask>(
        ApiRequestTask{method, path, params, requestBodyFor(method, body), forward});
    if (!runDetached([task] { runApiTask(*task); })) {
        // No thread for the request: its handler still hears of the failure,
        // so the page or dialog waiting for it does not stay busy.
        postToUi([forward] { forward(parseApiResponse({})); });
    }
}

void fetchCached(AppState* state, int32_t generation, const std::string& path,
                 const ApiParams& params, int slot, double maxAgeSeconds, ReplyScope scope) {
    std::string key = cacheKey(path, params, scope == ReplyScope::PerUser, state->userId());
    if (const CacheEntry* entry = state->responseCache.find(key)) {
        double age = static_cast<double>(tickCount()) / 1000.0 - entry->storedAt;
        if (maxAgeSeconds > age) {
            if (generation != state->page.pageGeneration) return;
            if (JsonValue* target = state->page.slot(slot)) *target = entry->data;
            if (slot == kMainSlot) {
                state->page.pageLoading = false;
                state->page.pageError.clear();
            }
            state->repaint();
            return;
        }
    }
    apiRequest("GET", path, params, {}, [state, generation, key, slot](ApiResponse response) {
        onCachedFetchReply(state, generation, key, slot, std::move(response));
    });
}

void onCachedFetchReply(AppState* state, int32_t generation, const std::string& key, int slot,
                        ApiResponse response) {
    if (generation != state->page.pageGeneration) return;
    if (!response.succeeded()) {
        if (slot == kMainSlot) {
            handlePageResponse(*state, generation, response);
        } else {
            // The page still waits for its main reply; only an expired
            // login is the user's business now.
            handleExpiredLogin(*state, response);
            state->repaint();
        }
        return;
    }
    state->cacheResponse(key, response.data);
    if (JsonValue* target = state->page.slot(slot)) *target = response.data;
    if (slot == kMainSlot) {
        state->page.pageLoading = false;
        state->page.pageError.clear();
    }
    state->repaint();
}

bool isLoginRefusal(const ApiResponse& response) {
    return response.code == 401 || response.httpStatus == 401 ||
           response.errorType == "auth_required";
}

void handleExpiredLogin(AppState& state, const ApiResponse& response) {
    if (!isLoginRefusal(response)) return;
    int32_t generation = state.page.pageGeneration;
    state.loginRefused();
    // The page was loaded afresh for the new account: it asks again itself.
    if (generation != state.page.pageGeneration) return;
    // A login the core still holds keeps its profile; the page asks for one all the same.
    state.showLoginDialog();
    state.showErrorToast("请先登录");
}

void handlePageResponse(AppState& state, int32_t generation, const ApiResponse& response) {
    if (generation != state.page.pageGeneration) return;
    handleExpiredLogin(state, response);
    // The page was loaded afresh for the new account: this reply is of the old one.
    if (generation != state.page.pageGeneration) return;
    state.page.pageLoading = false;
    if (state.page.data1.isNull()) {
        state.page.pageError = response.message.empty() ? "加载失败" : response.message;
    }
    state.repaint();
}

}  // namespace qv
