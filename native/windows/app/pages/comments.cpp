// The detail page's comment list: the request of one comment page and its
// reply, which drops a reply of an older page load or another comment page
// and follows a total that shrank since the page was chosen.
#include "native/windows/app/pages/comments.h"

#include <algorithm>
#include <string>

#include "native/windows/app/shell/model/app_state.h"
#include "native/windows/app/shell/model/request_layer.h"

namespace qv {

void pages::loadComments(AppState& s, int32_t generation) {
    s.page.commentsLoading = true;
    s.repaint();
    int32_t commentPage = std::max(1, s.page.pageNumber);
    apiRequest("GET", "/movie/" + std::to_string(s.route.extra) + "/comments",
               {{"page", std::to_string(commentPage)}, {"pagesize", "20"}}, {},
               [&s, generation, commentPage](ApiResponse response) {
                   pages::onCommentsLoaded(s, generation, commentPage, response);
               });
}

namespace pages {

CommentLoader& pageCommentLoader() {
    struct PageCommentLoader final : CommentLoader {
        void loadComments(AppState& s, int32_t generation) override {
            pages::loadComments(s, generation);
        }
    };
    static PageCommentLoader loader;
    return loader;
}

void onCommentsLoaded(AppState& state, int32_t generation, int32_t commentPage,
                      const ApiResponse& response) {
    UiState& page = state.page;
    if (generation != page.pageGeneration || commentPage != page.pageNumber) return;
    page.commentsLoading = false;
    if (!response.succeeded()) {
        state.showErrorToast(response.message);
        state.repaint();
        return;
    }
    int32_t total = response.data.member("total").asInt();
    int32_t lastPage = total <= 20 ? 1 : (total - 1) / 20 + 1;
    if (lastPage < commentPage) {
        page.pageNumber = lastPage;
        state.loadComments(generation);
        return;
    }
    page.data2 = response.data;
    page.pageTotal = std::max(0, total);
    state.repaint();
}

}  // namespace pages
}  // namespace qv
