// The operations of AppState that a layer above the model carries out, as
// seams: each such layer implements its interface and start-up installs it
// (runProgram; a test installs the ones it exercises). AppState's members of
// the same names call through the installed one, so no layer below needs a
// definition from above; with none installed they do nothing.
//
//   Navigator      the controller: the route and its history, page loads,
//                  the start-up bootstrap, the login form
//   CommentLoader  the pages: the detail page's comment list
//   Playback       the player: playing an episode, the watch-time report
#pragma once

#include <cstdint>
#include <string>

#include "native/windows/app/shell/base/json_value.h"

namespace qv {

class AppState;
struct Route;

class Navigator {
  public:
    virtual ~Navigator() = default;
    virtual void navigate(AppState& state, const Route& target) = 0;
    virtual void goBack(AppState& state) = 0;
    virtual void goForward(AppState& state) = 0;
    virtual void restoreRoute(AppState& state, const Route& target) = 0;
    virtual void loadPage(AppState& state) = 0;
    // The current page afresh after the logged-in account changed.
    virtual void reloadForAccount(AppState& state) = 0;
    virtual void startBootstrap(AppState& state, bool manual) = 0;
    virtual void submitLoginForm(AppState& state) = 0;
    virtual void sendEmailCode(AppState& state) = 0;
};

class CommentLoader {
  public:
    virtual ~CommentLoader() = default;
    virtual void loadComments(AppState& state, int32_t generation) = 0;
};

class Playback {
  public:
    virtual ~Playback() = default;
    virtual void playVod(AppState& state, const JsonValue& vod, int32_t line, int32_t index,
                         const std::string& quality, double start) = 0;
    virtual void playEpisodeAt(AppState& state, int32_t line, int32_t index) = 0;
    virtual void reportWatchTime(AppState& state) = 0;
};

// The installed seams of the model's set (null: none).
Navigator* navigator();
void setNavigator(Navigator* navigator);
CommentLoader* commentLoader();
void setCommentLoader(CommentLoader* loader);
Playback* playback();
void setPlayback(Playback* playback);

}  // namespace qv
