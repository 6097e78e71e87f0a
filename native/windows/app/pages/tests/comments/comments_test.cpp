// The detail page's comment list: the request of a comment page and what its
// reply does to the page state.
#include "native/windows/app/pages/comments.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "native/windows/app/shell/model/tests/fakes/app_state_env.h"

namespace qv {
namespace {

using shelltest::AppStateEnv;
using shelltest::CoreCall;

// Wires the real comment loader to a scripted core. The script reads envelope when a request is
// made, not when it is installed, so a test may replace the reply after construction. It captures
// this, so the object must stay where it was built.
struct CommentsEnv : AppStateEnv {
    std::string envelope = R"({"code":200,"data":{"total":1}})";
    CommentsEnv() {
        setCommentLoader(&pages::pageCommentLoader());
        state.route = {PageKind::Detail, "", 77};
        // Matches the 1 that the tests pass to loadComments; a reply counts only while the two
        // agree.
        state.page.pageGeneration = 1;
        core.script = [this](const CoreCall& call) -> std::optional<std::string> {
            if (call.function != "qv_request") return std::nullopt;
            return envelope;
        };
    }
};

TEST(Comments, LoadAsksForTheCurrentCommentPageOfTheShownTitle) {
    struct Case {
        int32_t pageNumber;
        const char* sentPage;
    };
    // Page numbers below 1 are sent as page 1, so both 0 and -2 ask for the first page.
    const Case cases[] = {{3, "3"}, {0, "1"}, {-2, "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pageNumber);
        CommentsEnv env;
        env.state.page.pageNumber = c.pageNumber;
        env.state.loadComments(1);
        // The loading flag and the repaint request are due at once, before any queued task has
        // run, so the page can show its loading state while the request waits.
        EXPECT_TRUE(env.state.page.commentsLoading);
        EXPECT_EQ(env.repaints(), 1);
        env.platform.runTasks();
        auto calls = env.core.callsOf("qv_request");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].args[0], "GET");
        EXPECT_EQ(calls[0].args[1], "/movie/77/comments");
        EXPECT_EQ(calls[0].args[2],
                  std::string(R"({"page":")") + c.sentPage + R"(","pagesize":"20"})");
    }
}

TEST(Comments, TheReplyOfTheCurrentPageIsStoredAndEndsTheLoading) {
    CommentsEnv env;
    env.envelope = R"({"code":200,"data":{"total":45,"list":[{"id":1}]}})";
    env.state.page.pageNumber = 2;
    env.state.loadComments(1);
    env.settle();
    EXPECT_FALSE(env.state.page.commentsLoading);
    EXPECT_EQ(env.state.page.pageTotal, 45);
    // The reply's whole data object is stored in data2, so the list is found under its own member
    // name.
    EXPECT_EQ(env.state.page.data2.member("list").asArray().size(), 1u);
}

TEST(Comments, AReplyOfAnotherLoadOrCommentPageChangesNothing) {
    struct Case {
        const char* name;
        int32_t generationAtReply;
        int32_t pageAtReply;
    };
    // Each case changes just one of the two values a reply is checked against: the generation from
    // 1 to 2, or the comment page from 1 to 3. Either mismatch alone must be enough to drop the
    // reply.
    const Case cases[] = {{"page load moved on", 2, 1}, {"comment page moved on", 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommentsEnv env;
        env.state.page.pageNumber = 1;
        env.state.loadComments(1);
        env.platform.runTasks();
        // Changed between running the request and running the UI queue, so the reply is already on
        // its way when the state moves on.
        env.state.page.pageGeneration = c.generationAtReply;
        env.state.page.pageNumber = c.pageAtReply;
        env.platform.runUiQueue();
        // The dropped reply must leave the flag set, since the newer load is the one that ends it.
        EXPECT_TRUE(env.state.page.commentsLoading);
        EXPECT_TRUE(env.state.page.data2.isNull());
    }
}

TEST(Comments, ATotalThatShrankAsksForTheLastPageInstead) {
    CommentsEnv env;
    // 41 comments at 20 a page fill three pages (20 + 20 + 1), so page 5 no longer exists and page
    // 3 is asked for. The same envelope answers the second request; page 3 is within the total, so
    // the loading stops after two calls.
    env.envelope = R"({"code":200,"data":{"total":41}})";
    env.state.page.pageNumber = 5;
    env.state.loadComments(1);
    env.settle();
    auto calls = env.core.callsOf("qv_request");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].args[2], R"({"page":"3","pagesize":"20"})");
    EXPECT_EQ(env.state.page.pageNumber, 3);
    EXPECT_EQ(env.state.page.pageTotal, 41);
}

TEST(Comments, AFailureEndsTheLoadingWithItsMessage) {
    CommentsEnv env;
    env.envelope = R"({"code":500,"message":"服务繁忙"})";
    env.state.page.pageNumber = 1;
    env.state.loadComments(1);
    env.settle();
    EXPECT_FALSE(env.state.page.commentsLoading);
    // The server's message is shown unchanged.
    EXPECT_EQ(env.state.toastText, "服务繁忙");
    EXPECT_EQ(env.state.toastKind, ToastKind::Error);
}

}  // namespace
}  // namespace qv
