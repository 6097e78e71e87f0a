// The road of every service call: the UI thread hands a request to
// apiRequest, a worker calls the core's qv_request and parses the envelope,
// and the callback runs on the UI thread with the ApiResponse. Page loads add
// the response cache (fetchCached, onCachedFetchReply) and one failure path
// (handlePageResponse). takeCoreString is how every text of the core is taken.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "native/windows/app/shell/base/json_value.h"

namespace qv {

class AppState;

// Text shown for a failed reply that carries no message of its own.
inline constexpr const char* kRequestFailed = "请求失败";

struct ApiResponse {
    int32_t code = 0;        // the envelope's "code"
    int32_t httpStatus = 0;  // read only to recognise an expired login
    std::string message;
    std::string errorType;  // "type" of the envelope's "error"
    JsonValue data;
    JsonValue root;  // the whole envelope; null when the text was not JSON

    // The envelope's code is 200 or 201.
    bool succeeded() const { return static_cast<uint32_t>(code - 200) < 2u; }
};

using ApiParams = std::map<std::string, std::string>;
using ApiCallback = std::function<void(ApiResponse)>;

struct ApiRequestTask {
    std::string method;
    std::string path;
    ApiParams params;
    std::string body;  // already chosen by requestBodyFor
    ApiCallback callback;
};

// Copies a text returned by a qv_ function and releases it with qv_free,
// exactly once; a null pointer gives an empty text.
std::string takeCoreString(char* text);

// "GET" and "DELETE" (exactly so) send no body; others the body, or "{}".
std::string requestBodyFor(std::string_view method, std::string_view body);

// A compact JSON object of the entries with a non-empty value, all as
// strings, in key order; empty text when there is none.
std::string buildJsonBody(const ApiParams& params);

// The envelope text of qv_request as an ApiResponse, "请求失败" as the
// message of a failure that has none.
ApiResponse parseApiResponse(std::string_view envelope);

// The reply says the service wants a login: 401 (as the code or the HTTP
// status) or the error type "auth_required".
bool isLoginRefusal(const ApiResponse& response);

// UI thread; returns at once. The callback (may be empty: fire and forget)
// runs later on the UI thread, unless the main window is gone by then. When
// no worker can be started it gets a failed response the same way. A reply
// that refuses the login first goes to AppState::loginRefused.
void apiRequest(const std::string& method, const std::string& path, const ApiParams& params,
                const std::string& body, ApiCallback callback);

// The worker's body: qv_request, parse, post the callback.
void runApiTask(const ApiRequestTask& task);

// The first slot holds a page's main data: only its reply (or its cached
// copy) ends the page's loading state and decides its error text; the other
// slots are filled as they come.
inline constexpr int kMainSlot = 1;

// Whose reply a cached fetch gets: one every user is given alike, or the
// logged-in user's own, whose cache key then carries the user id so that one
// account's reply is never served to the next. Every fetch says which.
enum class ReplyScope { Shared, PerUser };

// A page-load request through the response cache (UI thread), for the page
// load of generation: a reply younger than maxAgeSeconds is put into the
// slot (1 to 3) at once, otherwise a GET is sent.
void fetchCached(AppState* state, int32_t generation, const std::string& path,
                 const ApiParams& params, int slot, double maxAgeSeconds, ReplyScope scope);

// The reply of a cached fetch: stored in the cache and the slot when current
// and successful; failures of the main slot go to handlePageResponse.
void onCachedFetchReply(AppState* state, int32_t generation, const std::string& key, int slot,
                        ApiResponse response);

// An expired login (isLoginRefusal): AppState::loginRefused (when the core
// has dropped the login, the user is forgotten and the page loaded afresh),
// then, unless the page was loaded afresh, the login dialog with the toast
// "请先登录". Other replies change nothing.
void handleExpiredLogin(AppState& state, const ApiResponse& response);

// The shared failure path of page loads: drops a stale reply, opens the login
// dialog on an expired login, sets the page error when the page has no data.
void handlePageResponse(AppState& state, int32_t generation, const ApiResponse& response);

}  // namespace qv
