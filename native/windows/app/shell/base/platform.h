// The shell's only ways out to the operating system and the core library.
//
//   ShellPlatform  posting a closure to the UI thread's queue, repaint requests
//                  (whole or part of a window), bringing a window to the
//                  front, the millisecond tick and starting a worker thread;
//   CoreApi        the core's exported qv_ functions.
//
// The Windows program installs the real ones (platform_win.cpp: PostMessageW
// with WM_RUN_CLOSURE, InvalidateRect, GetTickCount64; core_api_win.cpp: the
// linked core). Tests install fakes and run the UI queue by hand. Nothing here
// includes a platform header.
#pragma once

#include <cstdint>
#include <functional>

namespace qv {

// A window handle as the portable code sees it (HWND on Windows).
using WindowHandle = void*;

// A unit of work with no arguments and no result that owns copies of what it
// needs; runs on a worker thread or, once posted, on the UI thread.
using Closure = std::function<void()>;

class ShellPlatform {
  public:
    virtual ~ShellPlatform() = default;

    // Queues a heap closure for the UI thread that owns window. True when the
    // queue took it (the posted message owns it from then on); false leaves it
    // with the caller. Without a windowing system nothing can be posted.
    virtual bool postClosure(WindowHandle window, Closure* closure);

    // Marks the whole client area of window for repainting, without erasing.
    virtual void invalidate(WindowHandle window);

    // Marks a part of window (pixels, right and bottom outside) for
    // repainting, without erasing; the portable default repaints the whole.
    virtual void invalidateRect(WindowHandle window, int32_t left, int32_t top, int32_t right,
                                int32_t bottom);

    // Restores window when minimised and makes it the foreground window; the
    // portable default does nothing.
    virtual void bringToFront(WindowHandle window);

    // Milliseconds from a fixed start, never going back (GetTickCount64).
    virtual uint64_t tickMs();

    // Runs task on a new detached thread. False when no thread could be
    // started; task is destroyed either way once it is done with.
    virtual bool startThread(Closure task);
};

// The platform in use; a portable default (no window, steady clock, real
// threads) until one is installed. Installing nullptr restores the default.
ShellPlatform& shellPlatform();
void setShellPlatform(ShellPlatform* platform);

// Shorthand for shellPlatform().tickMs().
uint64_t tickCount();

// The core's exported functions, one virtual per qv_ function with the same
// name and arguments. The defaults behave like a core that answers nothing:
// texts come back null (read as empty), everything else does nothing.
class CoreApi {
  public:
    virtual ~CoreApi() = default;

    virtual char* qv_init();
    virtual char* qv_bootstrap();
    virtual void qv_online_active(int active);
    virtual void qv_online_tick();
    virtual void qv_online_stop();
    virtual char* qv_request(const char* method, const char* path, const char* queryJSON,
                             const char* bodyJSON);
    virtual char* qv_auth_field_error(const char* field, const char* value, const char* other);
    virtual char* qv_login(const char* identifier, const char* password, int remember);
    virtual char* qv_register(const char* username, const char* email, const char* password,
                              const char* code);
    virtual char* qv_logout();
    virtual char* qv_auth();
    virtual char* qv_refresh_profile();
    virtual char* qv_settings();
    virtual char* qv_save_settings(const char* settingsJSON);
    virtual char* qv_reset_settings();
    virtual void qv_set_domain(const char* domain);
    virtual char* qv_env();
    virtual char* qv_search_history();
    virtual void qv_add_search_history(const char* query);
    virtual void qv_clear_search_history();
    virtual char* qv_danmaku_ass(int videoId, int episode, int opacity, int videoWidth,
                                 int videoHeight);
    virtual char* qv_danmaku_list(int videoId, int episode);
    virtual char* qv_send_danmaku(int videoId, int episode, const char* content, int time,
                                  const char* color, int type);
    virtual char* qv_user_agent();
    virtual void qv_cdn_load(const char* key, const char* url, const char* format, int quality);
    virtual int qv_cdn_segment(const char* logLine);
    virtual char* qv_cdn_failure(const char* reason);
    virtual char* qv_cdn_reason(const char* message, int* switchable);
    virtual void qv_cdn_loaded(int ok);
    virtual char* qv_cdn_poll(double position, double duration, double bufferedAhead,
                              double downloadSpeed, int loading, int pausedForCache, int suspended);
    virtual void qv_free(void* p);
    virtual void qv_update_start(const char* appVersionJSON);
    virtual char* qv_update_status();
    virtual void qv_update_ready();
};

// The core in use; the answer-nothing default until one is installed.
// Installing nullptr restores the default.
CoreApi& coreApi();
void setCoreApi(CoreApi* core);

// Windows program only (platform_win.cpp, core_api_win.cpp): the real
// platform and the linked core library.
ShellPlatform& windowsShellPlatform();
CoreApi& linkedCoreApi();

}  // namespace qv
