// The core library's whole boundary: 34 C functions. Texts are NUL-terminated
// UTF-8 (a null pointer reads as ""); every returned text is a new buffer the
// caller releases with qv_free exactly once.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

char* qv_init(void);
char* qv_bootstrap(void);
void qv_online_active(int active);
// Called often (the program's 500 ms timer): the online-time reporter's
// 300 s tick comes from here, so no thread of its own waits for it.
void qv_online_tick(void);
// Sends the last active time and waits at most 1.5 s. Only the first call
// does anything: the program calls it at the session's end and on its way out.
void qv_online_stop(void);
char* qv_request(const char* method, const char* path, const char* queryJSON, const char* bodyJSON);
char* qv_auth_field_error(const char* field, const char* value, const char* other);
char* qv_login(const char* identifier, const char* password, int remember);
char* qv_register(const char* username, const char* email, const char* password, const char* code);
char* qv_logout(void);
char* qv_auth(void);
char* qv_refresh_profile(void);
char* qv_settings(void);
char* qv_save_settings(const char* settingsJSON);
char* qv_reset_settings(void);
void qv_set_domain(const char* domain);
char* qv_env(void);
char* qv_search_history(void);
void qv_add_search_history(const char* query);
void qv_clear_search_history(void);
char* qv_danmaku_ass(int videoId, int episode, int opacity, int videoWidth, int videoHeight);
char* qv_danmaku_list(int videoId, int episode);
char* qv_send_danmaku(int videoId, int episode, const char* content, int time, const char* color,
                      int type);
char* qv_user_agent(void);
void qv_cdn_load(const char* key, const char* url, const char* format, int quality);
int qv_cdn_segment(const char* logLine);
char* qv_cdn_failure(const char* reason);
char* qv_cdn_reason(const char* message, int* switchable);
void qv_cdn_loaded(int ok);
char* qv_cdn_poll(double position, double duration, double bufferedAhead, double downloadSpeed,
                  int loading, int pausedForCache, int suspended);
void qv_free(void* p);
void qv_update_start(const char* appVersionJSON);
char* qv_update_status(void);
void qv_update_ready(void);

#ifdef __cplusplus
}
#endif
