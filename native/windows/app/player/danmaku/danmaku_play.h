// Bullet comments in the player: the list of the playing episode, the user's
// own comments, the on/off switch and the settings, and the renderer's step
// over the player's state. UI thread, except the two worker tasks.
//
//   list        loadDanmakuList -> worker (qv_danmaku_list) -> installDanmakuList
//   sending     sendDanmakuFromInput -> worker (qv_send_danmaku) -> handleDanmakuSent
//   switch      toggleDanmaku (the D key and the bar's switch)
//   frames      danmakuFrameInput, renderDanmakuFrame, resetDanmakuRenderer
//
// The drawing backends are reached through the installed device factory
// (danmaku_backends_win.h on Windows, a recording one in tests); without
// one the layer stays hidden.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "native/windows/app/danmaku/danmaku_backend.h"
#include "native/windows/app/danmaku/danmaku_renderer.h"
#include "native/windows/app/danmaku/danmaku_schedule.h"
#include "native/windows/app/shell/base/json_value.h"

namespace qv::player {

inline constexpr char kDanmakuSentToast[] = "弹幕已发送";
inline constexpr char kDanmakuSendFailedToast[] = "弹幕发送失败";
inline constexpr char kDanmakuOnToast[] = "弹幕已开启";
inline constexpr char kDanmakuOffToast[] = "弹幕已关闭";
// UTF-16 units of one comment, as the input box takes them.
inline constexpr size_t kMaxDanmakuInputUnits = 100;

// The factory the renderer is made with; null: the layer stays hidden.
dm::DanmakuDeviceFactory* danmakuDevices();
void setDanmakuDevices(dm::DanmakuDeviceFactory* factory);
// Called after every renderer step, whatever it did.
void setDanmakuStepObserver(std::function<void()> observer);

// ---- list ---------------------------------------------------------------------------

// Asks for the playing episode's comments once per play generation, while
// danmaku is on and mpv runs.
void loadDanmakuList();
// The list fetched for play generation `generation` (UI thread). A fetch the
// core reported as failed is installed (as the empty list it is) and may be
// asked for again: switching danmaku off and on fetches anew.
void installDanmakuList(int32_t generation, std::vector<dm::DanmakuItem> items, bool failed);

// ---- sending ------------------------------------------------------------------------

// What one send remembers for its reply.
struct SentDanmaku {
    int32_t generation = 0;
    double time = 0;   // the exact position when it was sent
    std::string text;  // UTF-8, as sent
    std::string color;
};

// The input's text as it is sent: white space (Unicode's) trimmed at both
// ends, at most kMaxDanmakuInputUnits UTF-16 units, never half a character.
std::string danmakuSendText(std::string_view typed);
// Whole seconds sent for a position: truncated toward zero, 0 for what is
// no finite number or below 0.
int32_t danmakuSendSeconds(double position);
// The service took it: "code" is 0 or 200, as a number or a numeric text.
bool danmakuSendAccepted(const JsonValue& reply);
// The toast of a refused send.
std::string danmakuSendFailureText(const JsonValue& reply);

// Enter in the input box and the bar's send button.
void sendDanmakuFromInput();
void handleDanmakuSent(const SentDanmaku& sent, const JsonValue& reply);

// ---- switch -------------------------------------------------------------------------

void toggleDanmaku();

// ---- frames -------------------------------------------------------------------------

// What one renderer step reads from the player, copied once.
dm::DanmakuFrameInput danmakuFrameInput();
// One renderer step; a platform failure switches the layer off with its toast.
void renderDanmakuFrame();
// All comments off the screen; the next step resynchronises.
void resetDanmakuRenderer();

}  // namespace qv::player
