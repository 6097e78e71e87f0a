// The installers of the upper layers' seams and the AppState members that
// call through them.
#include "native/windows/app/shell/model/app_seams.h"

#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/model_objects.h"

namespace qv {

Navigator* navigator() { return modelObjects().navigator; }
void setNavigator(Navigator* navigator) { modelObjects().navigator = navigator; }
CommentLoader* commentLoader() { return modelObjects().commentLoader; }
void setCommentLoader(CommentLoader* loader) { modelObjects().commentLoader = loader; }
Playback* playback() { return modelObjects().playback; }
void setPlayback(Playback* playback) { modelObjects().playback = playback; }

// ---- the controller ----

void AppState::navigate(const Route& target) {
    if (Navigator* n = navigator()) n->navigate(*this, target);
}
void AppState::goBack() {
    if (Navigator* n = navigator()) n->goBack(*this);
}
void AppState::goForward() {
    if (Navigator* n = navigator()) n->goForward(*this);
}
void AppState::restoreRoute(const Route& target) {
    if (Navigator* n = navigator()) n->restoreRoute(*this, target);
}
void AppState::loadPage() {
    if (Navigator* n = navigator()) n->loadPage(*this);
}
void AppState::reloadForAccount() {
    if (Navigator* n = navigator()) n->reloadForAccount(*this);
}
void AppState::startBootstrap(bool manual) {
    if (Navigator* n = navigator()) n->startBootstrap(*this, manual);
}
void AppState::submitLoginForm() {
    if (Navigator* n = navigator()) n->submitLoginForm(*this);
}
void AppState::sendEmailCode() {
    if (Navigator* n = navigator()) n->sendEmailCode(*this);
}

// ---- the pages ----

void AppState::loadComments(int32_t generation) {
    if (CommentLoader* c = commentLoader()) c->loadComments(*this, generation);
}

// ---- the player ----

void AppState::playVod(const JsonValue& vod, int32_t line, int32_t index,
                       const std::string& quality, double start) {
    if (Playback* p = playback()) p->playVod(*this, vod, line, index, quality, start);
}
void AppState::playEpisodeAt(int32_t line, int32_t index) {
    if (Playback* p = playback()) p->playEpisodeAt(*this, line, index);
}
void AppState::reportWatchTime() {
    if (Playback* p = playback()) p->reportWatchTime(*this);
}

}  // namespace qv
