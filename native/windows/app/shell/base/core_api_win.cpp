// The linked core library behind the CoreApi seam (Windows program only: the
// native tree's tests put a fake core in its place).
#include "native/core/qv_core.h"
#include "native/windows/app/shell/base/platform.h"

namespace qv {

namespace {

class LinkedCoreApi final : public CoreApi {
  public:
    char* qv_init() override { return ::qv_init(); }
    char* qv_bootstrap() override { return ::qv_bootstrap(); }
    void qv_online_active(int active) override { ::qv_online_active(active); }
    void qv_online_tick() override { ::qv_online_tick(); }
    void qv_online_stop() override { ::qv_online_stop(); }
    char* qv_request(const char* method, const char* path, const char* queryJSON,
                     const char* bodyJSON) override {
        return ::qv_request(method, path, queryJSON, bodyJSON);
    }
    char* qv_auth_field_error(const char* field, const char* value, const char* other) override {
        return ::qv_auth_field_error(field, value, other);
    }
    char* qv_login(const char* identifier, const char* password, int remember) override {
        return ::qv_login(identifier, password, remember);
    }
    char* qv_register(const char* username, const char* email, const char* password,
                      const char* code) override {
        return ::qv_register(username, email, password, code);
    }
    char* qv_logout() override { return ::qv_logout(); }
    char* qv_auth() override { return ::qv_auth(); }
    char* qv_refresh_profile() override { return ::qv_refresh_profile(); }
    char* qv_settings() override { return ::qv_settings(); }
    char* qv_save_settings(const char* settingsJSON) override {
        return ::qv_save_settings(settingsJSON);
    }
    char* qv_reset_settings() override { return ::qv_reset_settings(); }
    void qv_set_domain(const char* domain) override { ::qv_set_domain(domain); }
    char* qv_env() override { return ::qv_env(); }
    char* qv_search_history() override { return ::qv_search_history(); }
    void qv_add_search_history(const char* query) override { ::qv_add_search_history(query); }
    void qv_clear_search_history() override { ::qv_clear_search_history(); }
    char* qv_danmaku_ass(int videoId, int episode, int opacity, int videoWidth,
                         int videoHeight) override {
        return ::qv_danmaku_ass(videoId, episode, opacity, videoWidth, videoHeight);
    }
    char* qv_danmaku_list(int videoId, int episode) override {
        return ::qv_danmaku_list(videoId, episode);
    }
    char* qv_send_danmaku(int videoId, int episode, const char* content, int time,
                          const char* color, int type) override {
        return ::qv_send_danmaku(videoId, episode, content, time, color, type);
    }
    char* qv_user_agent() override { return ::qv_user_agent(); }
    void qv_cdn_load(const char* key, const char* url, const char* format, int quality) override {
        ::qv_cdn_load(key, url, format, quality);
    }
    int qv_cdn_segment(const char* logLine) override { return ::qv_cdn_segment(logLine); }
    char* qv_cdn_failure(const char* reason) override { return ::qv_cdn_failure(reason); }
    char* qv_cdn_reason(const char* message, int* switchable) override {
        return ::qv_cdn_reason(message, switchable);
    }
    void qv_cdn_loaded(int ok) override { ::qv_cdn_loaded(ok); }
    char* qv_cdn_poll(double position, double duration, double bufferedAhead, double downloadSpeed,
                      int loading, int pausedForCache, int suspended) override {
        return ::qv_cdn_poll(position, duration, bufferedAhead, downloadSpeed, loading,
                             pausedForCache, suspended);
    }
    void qv_free(void* p) override { ::qv_free(p); }
    void qv_update_start(const char* appVersionJSON) override { ::qv_update_start(appVersionJSON); }
    char* qv_update_status() override { return ::qv_update_status(); }
    void qv_update_ready() override { ::qv_update_ready(); }
};

}  // namespace

CoreApi& linkedCoreApi() {
    static LinkedCoreApi core;
    return core;
}

}  // namespace qv
