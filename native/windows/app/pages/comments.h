// The reply of a comment page of the detail page (AppState::loadComments).
#pragma once

#include <cstdint>

#include "native/windows/app/shell/model/request_layer.h"

namespace qv {
class AppState;
}

namespace qv::pages {

void onCommentsLoaded(AppState& state, int32_t generation, int32_t commentPage,
                      const ApiResponse& response);

}  // namespace qv::pages
