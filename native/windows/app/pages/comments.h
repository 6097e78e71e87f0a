// The detail page's comment list: the request of one comment page
// (AppState::loadComments, through the comment loader start-up installs) and
// its reply.
#pragma once

#include <cstdint>

#include "native/windows/app/shell/model/app_seams.h"
#include "native/windows/app/shell/model/request_layer.h"

namespace qv {
class AppState;
}

namespace qv::pages {

// Carries out AppState::loadComments.
CommentLoader& pageCommentLoader();

void loadComments(AppState& s, int32_t generation);
void onCommentsLoaded(AppState& state, int32_t generation, int32_t commentPage,
                      const ApiResponse& response);

}  // namespace qv::pages
