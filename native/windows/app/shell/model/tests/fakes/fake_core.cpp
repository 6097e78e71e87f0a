/*
 * Calls that return text or nothing are recorded with their arguments as text and answered from
 * the script or the fixed replies. The answer leaves as a malloc'd copy that stays in the live set
 * until qv_free takes it back. One mutex guards the call log, the live set and the count of bad
 * releases, so worker threads and the test can use the object together.
 */
#include "native/windows/app/shell/model/tests/fakes/fake_core.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace qv::shelltest {

namespace {

// Building a std::string from a null pointer is undefined, so null must be caught first.
std::string text(const char* p) { return p ? std::string(p) : std::string(); }

}  // namespace

// The call is logged before an answer is chosen, so calls that end up with null still show in
// calls().
char* FakeCore::answer(CoreCall call) {
    std::function<std::optional<std::string>(const CoreCall&)> scripted;
    {
        std::lock_guard lock(mu_);
        calls_.push_back(call);
        scripted = script;
    }
    std::optional<std::string> reply;
    // The script runs on a copy and without the lock. The mutex is not recursive, so a script that
    // calls calls() or another core function would otherwise deadlock.
    if (scripted) reply = scripted(call);
    std::lock_guard lock(mu_);
    if (!reply) {
        auto it = replies.find(call.function);
        // Null adds nothing to the live set, so outstanding() does not change.
        if (it == replies.end()) return nullptr;
        reply = it->second;
    }
    // One byte more than the text for the terminator: "{}" takes 3 bytes. It has to be malloc
    // because qv_free releases with std::free.
    char* p = static_cast<char*>(std::malloc(reply->size() + 1));
    std::memcpy(p, reply->data(), reply->size());
    p[reply->size()] = '\0';
    live_.insert(p);
    return p;
}

std::vector<CoreCall> FakeCore::calls() {
    std::lock_guard lock(mu_);
    return calls_;
}

std::vector<CoreCall> FakeCore::callsOf(const std::string& function) {
    std::lock_guard lock(mu_);
    std::vector<CoreCall> out;
    for (const CoreCall& c : calls_) {
        if (c.function == function) out.push_back(c);
    }
    return out;
}

std::size_t FakeCore::outstanding() {
    std::lock_guard lock(mu_);
    return live_.size();
}

int FakeCore::badFrees() {
    std::lock_guard lock(mu_);
    return badFrees_;
}

char* FakeCore::qv_bootstrap() { return answer({"qv_bootstrap", {}}); }

char* FakeCore::qv_request(const char* method, const char* path, const char* queryJSON,
                           const char* bodyJSON) {
    return answer({"qv_request", {text(method), text(path), text(queryJSON), text(bodyJSON)}});
}

char* FakeCore::qv_auth_field_error(const char* field, const char* value, const char* other) {
    return answer({"qv_auth_field_error", {text(field), text(value), text(other)}});
}

char* FakeCore::qv_auth() { return answer({"qv_auth", {}}); }
char* FakeCore::qv_refresh_profile() { return answer({"qv_refresh_profile", {}}); }
char* FakeCore::qv_settings() { return answer({"qv_settings", {}}); }

char* FakeCore::qv_save_settings(const char* settingsJSON) {
    return answer({"qv_save_settings", {text(settingsJSON)}});
}

char* FakeCore::qv_reset_settings() { return answer({"qv_reset_settings", {}}); }
char* FakeCore::qv_env() { return answer({"qv_env", {}}); }
char* FakeCore::qv_update_status() { return answer({"qv_update_status", {}}); }

char* FakeCore::qv_login(const char* identifier, const char* password, int remember) {
    return answer({"qv_login", {text(identifier), text(password), std::to_string(remember)}});
}

char* FakeCore::qv_register(const char* username, const char* email, const char* password,
                            const char* code) {
    return answer({"qv_register", {text(username), text(email), text(password), text(code)}});
}

char* FakeCore::qv_logout() { return answer({"qv_logout", {}}); }
char* FakeCore::qv_search_history() { return answer({"qv_search_history", {}}); }

char* FakeCore::qv_danmaku_list(int videoId, int episode) {
    return answer({"qv_danmaku_list", {std::to_string(videoId), std::to_string(episode)}});
}

char* FakeCore::qv_send_danmaku(int videoId, int episode, const char* content, int time,
                                const char* color, int type) {
    return answer({"qv_send_danmaku",
                   {std::to_string(videoId), std::to_string(episode), text(content),
                    std::to_string(time), text(color), std::to_string(type)}});
}

void FakeCore::qv_add_search_history(const char* query) {
    // The reply has no receiver, so it is released at once and outstanding() stays as it was; a
    // null reply passes through qv_free harmlessly.
    qv_free(answer({"qv_add_search_history", {text(query)}}));
}

void FakeCore::qv_clear_search_history() { qv_free(answer({"qv_clear_search_history", {}})); }

void FakeCore::qv_update_start(const char* appVersionJSON) {
    qv_free(answer({"qv_update_start", {text(appVersionJSON)}}));
}

void FakeCore::qv_free(void* p) {
    if (p == nullptr) return;
    std::lock_guard lock(mu_);
    // erase gives 1 only for a buffer still live. A second release of the same pointer finds
    // nothing, so it is counted and never reaches std::free.
    if (live_.erase(p) == 1) {
        std::free(p);
    } else {
        ++badFrees_;
    }
}

}  // namespace qv::shelltest
