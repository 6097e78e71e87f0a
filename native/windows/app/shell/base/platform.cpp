// Portable defaults of the shell's seams and their installation.
#include "native/windows/app/shell/base/platform.h"

#include "native/windows/app/shell/base/base_objects.h"

#include <chrono>
#include <system_error>
#include <thread>

namespace qv {

bool ShellPlatform::postClosure(WindowHandle, Closure*) { return false; }

void ShellPlatform::invalidate(WindowHandle) {}

void ShellPlatform::bringToFront(WindowHandle) {}

void ShellPlatform::invalidateRect(WindowHandle window, int32_t, int32_t, int32_t, int32_t) {
    invalidate(window);
}

uint64_t ShellPlatform::tickMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool ShellPlatform::startThread(Closure task) {
    try {
        std::thread(std::move(task)).detach();
        return true;
    } catch (const std::system_error&) {
        // The thread's copy of the task is gone with the failed start.
        return false;
    }
}

namespace {

ShellPlatform& defaultPlatform() {
    static ShellPlatform platform;
    return platform;
}

CoreApi& defaultCore() {
    static CoreApi core;
    return core;
}

}  // namespace

ShellPlatform& shellPlatform() {
    ShellPlatform* p = baseObjects().platform.load(std::memory_order_acquire);
    return p ? *p : defaultPlatform();
}

void setShellPlatform(ShellPlatform* platform) {
    baseObjects().platform.store(platform, std::memory_order_release);
}

uint64_t tickCount() { return shellPlatform().tickMs(); }

CoreApi& coreApi() {
    CoreApi* c = baseObjects().core.load(std::memory_order_acquire);
    return c ? *c : defaultCore();
}

void setCoreApi(CoreApi* core) { baseObjects().core.store(core, std::memory_order_release); }

char* CoreApi::qv_init() { return nullptr; }
char* CoreApi::qv_bootstrap() { return nullptr; }
void CoreApi::qv_online_active(int) {}
void CoreApi::qv_online_tick() {}
void CoreApi::qv_online_stop() {}
char* CoreApi::qv_request(const char*, const char*, const char*, const char*) { return nullptr; }
char* CoreApi::qv_auth_field_error(const char*, const char*, const char*) { return nullptr; }
char* CoreApi::qv_login(const char*, const char*, int) { return nullptr; }
char* CoreApi::qv_register(const char*, const char*, const char*, const char*) { return nullptr; }
char* CoreApi::qv_logout() { return nullptr; }
char* CoreApi::qv_auth() { return nullptr; }
char* CoreApi::qv_refresh_profile() { return nullptr; }
char* CoreApi::qv_settings() { return nullptr; }
char* CoreApi::qv_save_settings(const char*) { return nullptr; }
char* CoreApi::qv_reset_settings() { return nullptr; }
void CoreApi::qv_set_domain(const char*) {}
char* CoreApi::qv_env() { return nullptr; }
char* CoreApi::qv_search_history() { return nullptr; }
void CoreApi::qv_add_search_history(const char*) {}
void CoreApi::qv_clear_search_history() {}
char* CoreApi::qv_danmaku_ass(int, int, int, int, int) { return nullptr; }
char* CoreApi::qv_danmaku_list(int, int) { return nullptr; }
char* CoreApi::qv_send_danmaku(int, int, const char*, int, const char*, int) { return nullptr; }
char* CoreApi::qv_user_agent() { return nullptr; }
void CoreApi::qv_cdn_load(const char*, const char*, const char*, int) {}
int CoreApi::qv_cdn_segment(const char*) { return 0; }
char* CoreApi::qv_cdn_failure(const char*) { return nullptr; }
char* CoreApi::qv_cdn_reason(const char*, int* switchable) {
    if (switchable) *switchable = 0;
    return nullptr;
}
void CoreApi::qv_cdn_loaded(int) {}
char* CoreApi::qv_cdn_poll(double, double, double, double, int, int, int) { return nullptr; }
void CoreApi::qv_free(void*) {}
void CoreApi::qv_update_start(const char*) {}
char* CoreApi::qv_update_status() { return nullptr; }
void CoreApi::qv_update_ready() {}

}  // namespace qv
