// A scripted core behind the CoreApi seam. Every text it returns is a fresh
// malloc'd buffer that it tracks, so a test can check that the shell releases
// each one through qv_free exactly once.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "native/windows/app/shell/base/platform.h"

namespace qv::shelltest {

struct CoreCall {
    std::string function;           // "qv_request", "qv_save_settings", ...
    std::vector<std::string> args;  // text arguments in order; null reads as ""
};

class FakeCore : public CoreApi {
  public:
    // How a text-returning call is answered: script first (when set and it
    // gives a text), then the fixed reply of the function, else null.
    std::function<std::optional<std::string>(const CoreCall&)> script;
    std::map<std::string, std::string> replies;

    std::vector<CoreCall> calls();
    std::vector<CoreCall> callsOf(const std::string& function);
    // Buffers handed out and not yet released; releases of unknown pointers.
    std::size_t outstanding();
    int badFrees();

    char* qv_bootstrap() override;
    char* qv_request(const char* method, const char* path, const char* queryJSON,
                     const char* bodyJSON) override;
    char* qv_auth_field_error(const char* field, const char* value, const char* other) override;
    char* qv_auth() override;
    char* qv_refresh_profile() override;
    char* qv_settings() override;
    char* qv_save_settings(const char* settingsJSON) override;
    char* qv_reset_settings() override;
    char* qv_env() override;
    char* qv_update_status() override;
    char* qv_login(const char* identifier, const char* password, int remember) override;
    char* qv_register(const char* username, const char* email, const char* password,
                      const char* code) override;
    char* qv_logout() override;
    char* qv_search_history() override;
    // The integers travel as decimal texts: {video, episode[, content, time, color, type]}.
    char* qv_danmaku_list(int videoId, int episode) override;
    char* qv_send_danmaku(int videoId, int episode, const char* content, int time,
                          const char* color, int type) override;
    // Calls without a result are recorded the same way.
    void qv_add_search_history(const char* query) override;
    void qv_clear_search_history() override;
    void qv_update_start(const char* appVersionJSON) override;
    void qv_free(void* p) override;

  private:
    char* answer(CoreCall call);

    std::mutex mu_;
    std::vector<CoreCall> calls_;
    std::unordered_set<void*> live_;
    int badFrees_ = 0;
};

}  // namespace qv::shelltest
