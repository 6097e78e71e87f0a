// The comments section of the detail page, block by block (paintComments,
// the whole section, is declared with the other shared blocks in blocks.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "native/windows/app/canvas/framework/page_painter.h"
#include "native/windows/app/shell/base/json_value.h"

namespace qv::pages {

// One comment card at the cursor, then its replies below it, indented by
// depth (the indent stops growing after depth 2). The replies are walked
// with a list of their own, never by recursion, so a reply chain of any
// depth costs heap, not stack.
void paintComment(canvas::PagePainter& p, const JsonValue& comment, int32_t depth);

// The round avatar of the composer and the cards: the picture, or the
// name's initial on a gradient; a gold ring for a VIP.
void paintCommentAvatar(canvas::PagePainter& p, const canvas::Rect& r, std::string_view url,
                        std::string_view name, bool vip);

// The id of a comment's vote pill: comment ids are folded into the range, so
// no id overflows nor strays into another range (ids only matter for hover).
int32_t commentVoteRegionId(int32_t commentId, bool like);

}  // namespace qv::pages
