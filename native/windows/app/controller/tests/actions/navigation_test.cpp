// Navigation, search and suggestions, paging, filters, the detail page's
// line and order, list tabs and strips.
#include <gtest/gtest.h>

#include "native/windows/app/controller/controller.h"
#include "native/windows/app/pages/page_replies.h"
#include "native/windows/app/controller/tests/support/controller_env.h"
#include "native/windows/app/shell/model/field_names.h"

namespace qv {
namespace {

using canvas::ActionKind;
using controllertest::ControllerEnv;

TEST(PercentEncode, KeepsTheUnreservedBytesAndEncodesEveryOther) {
    struct Case {
        const char* text;
        const char* want;
    };
    // The unreserved set is that of JavaScript's encodeURIComponent; other characters are encoded
    // byte by byte in UTF-8, so 你 becomes three groups, %E4%BD%A0. Dots are encoded only when the
    // whole text is "." or "..". In "../x" they stay, since the encoded slash already keeps the
    // text in one path segment.
    const Case cases[] = {
        {"abcXYZ019-_.!~*'()", "abcXYZ019-_.!~*'()"},
        {"a 你", "a%20%E4%BD%A0"},
        {"a/b?c#d%e&f", "a%2Fb%3Fc%23d%25e%26f"},
        // Dot segments would step to another endpoint.
        {".", "%2E"},
        {"..", "%2E%2E"},
        {"...", "..."},
        {"../x", "..%2Fx"},
        {"v1.2", "v1.2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pages::percentEncode(c.text), c.want);
    }
}

TEST(SearchAction, AQueryIsSentAsDataWhateverItHolds) {
    struct Case {
        const char* query;
        const char* path;
    };
    // Whatever the query holds, it must remain one segment below /search/. "../../users/me" would
    // otherwise climb out and reach another endpoint of the service.
    const Case cases[] = {
        {"..", "/search/%2E%2E"},
        {".", "/search/%2E"},
        {"/", "/search/%2F"},
        {"../../users/me", "/search/..%2F..%2Fusers%2Fme"},
        {"你好 世界", "/search/%E4%BD%A0%E5%A5%BD%20%E4%B8%96%E7%95%8C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        ControllerEnv env;
        env.act(ActionKind::Search, 0, 0, c.query);
        env.settle();
        std::vector<std::string> paths;
        for (const auto& s : env.sent()) paths.push_back(s.path);
        // The search page asks for the hot searches first and then for the results, so the order
        // of the two paths is part of the check.
        EXPECT_EQ(paths, (std::vector<std::string>{"/search-hot", c.path}));
    }
}

TEST(SearchAction, TrimsTheQueryPutsItIntoTheFieldAndOpensTheSearchPage) {
    ControllerEnv env;
    // The query comes from the field here because the action carries no text. It is trimmed once,
    // and the trimmed form goes into the route, back into the field and into the stored history.
    env.setField(fields::kSearch, "  猫  ");
    env.state.suggestions = {"猫和老鼠"};
    env.state.suggestionsOpen = true;
    env.act(ActionKind::Search);
    EXPECT_EQ(env.state.route, (Route{PageKind::Search, "猫", 0}));
    EXPECT_EQ(env.field(fields::kSearch), "猫");
    EXPECT_TRUE(env.state.suggestions.empty());
    EXPECT_FALSE(env.state.suggestionsOpen);
    env.settle();
    EXPECT_EQ(env.core.callsOf("qv_add_search_history").at(0).args[0], "猫");

    // The same query again reloads page 1 without a history step.
    env.state.page.pageNumber = 3;
    // Drops the requests recorded so far, so that the lines below see just those of the repeated
    // search.
    env.forget();
    env.act(ActionKind::Search, 0, 0, "猫");
    env.settle();
    // The one step is from the first search. The repeated query finds the route unchanged and only
    // resets the page from 3 to 1, which gives offset 0.
    EXPECT_EQ(env.state.backStack.size(), 1u);
    EXPECT_EQ(env.sentLines().back(), R"(GET /search/%E7%8C%AB ?{"limit":"20","offset":"0"})");
}

TEST(SearchAction, AnEmptyQueryOpensTheHistoryAndHotSearchesWithoutSearching) {
    ControllerEnv env;
    // Blanks alone count as an empty query after trimming, so nothing is searched and nothing is
    // added to the history.
    env.setField(fields::kSearch, "   ");
    env.act(ActionKind::Search);
    EXPECT_EQ(env.state.route, (Route{PageKind::Search, "", 0}));
    env.settle();
    std::vector<std::string> paths;
    for (const auto& s : env.sent()) paths.push_back(s.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/search-hot"}));
    EXPECT_TRUE(env.core.callsOf("qv_add_search_history").empty());

    // Again on that page: no second history step.
    env.act(ActionKind::Search);
    EXPECT_EQ(env.state.backStack.size(), 1u);
}

TEST(OpenVideoAction, AnEmptyIdDoesNothing) {
    ControllerEnv env;
    // With neither an id nor a text there is nothing to open, so not even a repaint is asked for.
    // A text without an id is a different case and starts a search, as the navigation test shows.
    env.act(ActionKind::OpenVideo, 0, 0, "");
    EXPECT_EQ(env.state.route, Route{});
    EXPECT_EQ(env.repaints(), 0);
}

TEST(Suggestions, TwoKeystrokesWithinTheDelaySendOneRequestForTheLastText) {
    ControllerEnv env;
    env.replies["GET /search-related/ab"] = ControllerEnv::ok(R"({"related":["abc"]})");
    env.setField(fields::kSearch, "a");
    // An index of -1 means that the field's text has changed, while 0 and above picks a listed
    // suggestion. The second keystroke makes the waiting request for "a" obsolete before it
    // leaves.
    env.act(ActionKind::Suggest, -1);
    env.setField(fields::kSearch, "ab");
    env.act(ActionKind::Suggest, -1);
    env.settle();
    EXPECT_EQ(env.sentLines(), (std::vector<std::string>{"GET /search-related/ab"}));
    EXPECT_EQ(env.state.suggestions, (std::vector<std::string>{"abc"}));
    EXPECT_TRUE(env.state.suggestionsOpen);
}

TEST(Suggestions, CorrectedTermsComeFirstWithoutBlanksOrRepeatsAndAtMostEight) {
    struct Case {
        const char* name;
        const char* data;
        std::vector<std::string> want;
    };
    // First row: "x" comes from the corrected terms, then "y" is added, the blank is skipped, the
    // second "x" is a repeat, and "z" follows. In the third row ten terms come in and the last two
    // are cut. Terms are compared as they stand, so " a" and "a" count as different.
    const Case cases[] = {
        {"merged", R"({"corrected":["x"],"related":["y"," ","x","z"]})", {"x", "y", "z"}},
        {"bare array", R"(["p","q"])", {"p", "q"}},
        {"twelve",
         R"({"corrected":["1","2"],"related":["3","4","5","6","7","8","9","10"]})",
         {"1", "2", "3", "4", "5", "6", "7", "8"}},
        {"kept untrimmed", R"({"related":[" a","a"]})", {" a", "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerEnv env;
        env.replies["GET /search-related/q"] = ControllerEnv::ok(c.data);
        env.setField(fields::kSearch, "q");
        env.act(ActionKind::Suggest, -1);
        env.settle();
        EXPECT_EQ(env.state.suggestions, c.want);
    }
}

TEST(Suggestions, AFailedOrLateReplyChangesNothing) {
    ControllerEnv env;
    env.state.suggestions = {"old"};
    env.replies["GET /search-related/q"] = ControllerEnv::fail(500, "x");
    env.setField(fields::kSearch, "q");
    env.act(ActionKind::Suggest, -1);
    env.settle();
    EXPECT_EQ(env.state.suggestions, (std::vector<std::string>{"old"}));
    // Suggestions are a side help, so their failure raises no toast and the old list stays.
    EXPECT_EQ(env.state.toastText, "");

    // The field lost focus after the request left: its reply is dropped.
    env.replies["GET /search-related/q"] = ControllerEnv::ok(R"(["new"])");
    env.act(ActionKind::Suggest, -1);
    // The steps of settle are run singly here, to stop between the request leaving and its reply
    // arriving.
    env.platform.runTasks();
    env.platform.runUiQueue();  // the delayed request leaves
    // Raising the generation is how the state declares requests on their way outdated; the reply
    // carries the older number and is dropped, though it was successful.
    ++env.state.suggestionGeneration;
    env.settle();
    EXPECT_EQ(env.state.suggestions, (std::vector<std::string>{"old"}));
}

TEST(Suggestions, AListedIndexSearchesAndAnEmptyFieldClosesTheList) {
    ControllerEnv env;
    env.state.suggestions = {"甲", "乙"};
    env.state.suggestionsOpen = true;
    // The index counts from zero, so 1 picks the second entry, and the search runs for its text
    // and not for what the field holds.
    env.act(ActionKind::Suggest, 1);
    EXPECT_EQ(env.state.route, (Route{PageKind::Search, "乙", 0}));

    // Finishes the search started above, so that its tasks are not counted in the check for an
    // empty queue below.
    env.settle();
    env.state.suggestions = {"甲"};
    env.state.suggestionsOpen = true;
    env.setField(fields::kSearch, "");
    env.act(ActionKind::Suggest, -1);
    EXPECT_TRUE(env.state.suggestions.empty());
    EXPECT_FALSE(env.state.suggestionsOpen);
    EXPECT_EQ(env.platform.queuedTasks(), 0u) << "no request for an empty field";
}

TEST(ClearSearch, HistoryOrField) {
    ControllerEnv env;
    env.state.searchHistory = {"a", "b"};
    // The argument chooses the target: 1 empties the stored history, 0 the search field with its
    // suggestions. The list in the state is emptied at once, and the core is told as well so that
    // the history does not come back.
    env.act(ActionKind::ClearSearch, 1);
    EXPECT_TRUE(env.state.searchHistory.empty());
    env.settle();
    EXPECT_EQ(env.core.callsOf("qv_clear_search_history").size(), 1u);

    env.setField(fields::kSearch, "abc");
    env.state.suggestions = {"x"};
    env.state.suggestionsOpen = true;
    env.act(ActionKind::ClearSearch, 0);
    EXPECT_EQ(env.field(fields::kSearch), "");
    EXPECT_TRUE(env.state.suggestions.empty());
    EXPECT_FALSE(env.state.suggestionsOpen);
}

TEST(Navigation, SidebarHistoryAndLinks) {
    ControllerEnv env;
    // Two steps forward, one back and one forward again: Back must put the page it leaves on the
    // forward stack, otherwise Forward could not return to playlist 9.
    env.act(ActionKind::OpenVideo, 42);
    EXPECT_EQ(env.state.route, (Route{PageKind::Detail, "", 42}));
    env.act(ActionKind::OpenPlaylist, 9);
    EXPECT_EQ(env.state.route, (Route{PageKind::PlaylistDetail, "", 9}));
    env.act(ActionKind::Back);
    EXPECT_EQ(env.state.route, (Route{PageKind::Detail, "", 42}));
    env.act(ActionKind::Forward);
    EXPECT_EQ(env.state.route, (Route{PageKind::PlaylistDetail, "", 9}));
    env.act(ActionKind::Forward);  // empty forward stack: nothing
    EXPECT_EQ(env.state.route, (Route{PageKind::PlaylistDetail, "", 9}));
    env.act(ActionKind::OpenAbout);
    EXPECT_EQ(env.state.route, (Route{PageKind::About, "", 0}));
    // An id of 0 together with a text is a video known by title only, so the action turns into a
    // search for that title.
    env.act(ActionKind::OpenVideo, 0, 0, "词");
    EXPECT_EQ(env.state.route, (Route{PageKind::Search, "词", 0}));
}

TEST(Navigation, TheSettingsEntryWorksBeforeAnyBootstrapSucceeded) {
    ControllerEnv env;
    env.state.ready = false;
    // An ordinary entry does not make the app ready, as its page needs what the bootstrap
    // delivers. Entry 13, the settings, sets ready itself, which keeps the settings reachable
    // while the bootstrap keeps failing.
    env.act(ActionKind::NavItem, 2);
    EXPECT_FALSE(env.state.ready);
    env.act(ActionKind::NavItem, 13);
    EXPECT_TRUE(env.state.ready);
    EXPECT_EQ(env.state.route.page, PageKind::Settings);
}

TEST(Navigation, RetryBootstrapsWhenNotReadyAndReloadsOtherwise) {
    ControllerEnv env;
    env.state.ready = false;
    env.act(ActionKind::Retry);
    EXPECT_TRUE(env.state.bootstrapRunning);
    // Before the bootstrap has succeeded, the page must not send requests of its own.
    EXPECT_TRUE(env.sent().empty());

    ControllerEnv ready;
    ready.state.route = Route{PageKind::Filter, "2", 0};
    ready.state.page.filters["areas"] = "大陆";
    ready.state.page.pageNumber = 3;
    // A retry repeats the same request, so filters and page number must survive it; a reset would
    // take the user back to page 1 of an unfiltered list.
    ready.act(ActionKind::Retry);
    EXPECT_EQ(ready.state.page.filters["areas"], "大陆");
    EXPECT_EQ(ready.state.page.pageNumber, 3);
}

TEST(Paging, CommentPagesStayInsideTheListAndScrollToTheComments) {
    struct Case {
        const char* name;
        int32_t total, page, step;
        int32_t want;
        bool requested;
    };
    // 45 comments at 20 per page make 3 pages, so 1 + 5 stops at 3. The huge steps are the limits
    // of int32_t: 2 + 2147483647 does not fit into 32 bits, so the sum has to be formed wider or
    // limited first. A step that leaves the page unchanged sends nothing.
    const Case cases[] = {
        {"45 comments, +5 from 1", 45, 1, 5, 3, true},
        {"back from 1", 45, 1, -1, 1, false},
        {"no comments", 0, 1, 1, 1, false},
        {"huge step", 45, 2, 2147483647, 3, true},
        {"huge step back", 45, 3, -2147483647 - 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerEnv env;
        env.state.route = Route{PageKind::Detail, "", 5};
        env.state.page.pageTotal = c.total;
        env.state.page.pageNumber = c.page;
        env.state.page.commentsTop = 640;
        // Stands for the comments already shown. A change of page must drop them at once, so that
        // old comments are not taken for those of the new page.
        env.state.page.data2 = parseJson("[1]");
        env.act(ActionKind::Page, c.step);
        EXPECT_EQ(env.state.page.pageNumber, c.want);
        // Sends the request but does not deliver the reply, so data2 can still be seen empty.
        env.platform.runTasks();
        if (c.requested) {
            EXPECT_TRUE(env.state.page.data2.isNull());
            // The scroll position stored for this route becomes commentsTop, so the view lands on
            // the comments and not at the top of the detail page.
            EXPECT_EQ(env.state.scrollOffsets["4::5"], 640);
            EXPECT_EQ(
                env.sentLines(),
                (std::vector<std::string>{"GET /movie/5/comments ?{\"page\":\"" +
                                          std::to_string(c.want) + "\",\"pagesize\":\"20\"}"}));
        } else {
            EXPECT_TRUE(env.sent().empty());
        }
    }
}

TEST(Paging, ListPagesNeverGoBelowOneOrPastTheLastKnownPage) {
    struct Case {
        const char* name;
        int32_t total, page, step;
        int32_t want;
    };
    // With 100 results page 5 is the last. A total of 0 means not known yet and sets no upper
    // limit, so 5 + 1 gives 6. Unlike comment paging, a step that leaves the page unchanged still
    // loads it again.
    const Case cases[] = {
        {"back from 1 reloads page 1", 100, 1, -1, 1},
        {"forward", 100, 1, 1, 2},
        {"past the end", 100, 5, 1, 5},  // 100 results of 20: five pages
        {"total unknown", 0, 5, 1, 6},
        {"huge step", 100, 1, 2147483647, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerEnv env;
        env.state.route = Route{PageKind::Search, "q", 0};
        env.state.page.pageTotal = c.total;
        env.state.page.pageNumber = c.page;
        env.act(ActionKind::Page, c.step);
        EXPECT_EQ(env.state.page.pageNumber, c.want);
        env.settle();
        // The service takes an offset and not a page number: page 5 becomes 20 * (5 - 1) = 80.
        EXPECT_EQ(env.sentLines().back(), "GET /search/q ?{\"limit\":\"20\",\"offset\":\"" +
                                              std::to_string(20 * (c.want - 1)) + "\"}");
    }
}

TEST(Paging, AnEpisodeRangeChipOnlyMovesTheRange) {
    ControllerEnv env;
    env.state.route = Route{PageKind::Detail, "", 5};
    // A second number of 1 turns the paging action into a choice of episode range. This is a
    // change of view over episodes already loaded, so no request may follow, and a negative number
    // ends at 0.
    env.act(ActionKind::Page, 2, 1);
    EXPECT_EQ(env.state.page.episodeRange, 2);
    env.act(ActionKind::Page, -3, 1);
    EXPECT_EQ(env.state.page.episodeRange, 0);
    EXPECT_TRUE(env.sent().empty());
}

TEST(Filters, TheSelectionRules) {
    using Filters = std::map<std::string, std::string>;
    struct Case {
        const char* name;
        Filters before;
        const char* key;
        const char* value;
        Filters want;
    };
    // Choosing the active value again stores an empty string and keeps the key, the same result as
    // the "all" chip. Sorting is the exception: "hits" chosen twice stays chosen and order is set
    // to desc. A new classify empties tvclasses, because those classes belong to the former
    // category.
    const Case cases[] = {
        {"choose", {}, "areas", "大陆", {{"areas", "大陆"}}},
        {"same again clears", {{"areas", "大陆"}}, "areas", "大陆", {{"areas", ""}}},
        {"all chip", {{"areas", "大陆"}}, "areas", "", {{"areas", ""}}},
        {"sort keeps and orders",
         {{"sort_by", "hits"}},
         "sort_by",
         "hits",
         {{"order", "desc"}, {"sort_by", "hits"}}},
        {"classify clears tv classes",
         {{"tvclasses", "5"}},
         "classify",
         "2",
         {{"classify", "2"}, {"tvclasses", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerEnv env;
        env.state.route = Route{PageKind::Filter, "", 0};
        env.state.page.filters = c.before;
        // Starts on page 4, because a changed filter gives a different list and has to begin again
        // at page 1.
        env.state.page.pageNumber = 4;
        env.act(ActionKind::Filter, 0, 0, c.key, c.value);
        env.settle();
        EXPECT_EQ(env.state.page.filters, c.want);
        EXPECT_EQ(env.state.page.pageNumber, 1);
        EXPECT_EQ(env.sent().at(0).path, "/filter");
    }
}

TEST(Filters, OffTheFilterPageAFilterOpensIt) {
    ControllerEnv env;
    // Away from the filter page the first text is read as the category and not as a filter key, so
    // "2" ends up both in the route and as the classify filter.
    env.act(ActionKind::Filter, 0, 0, "2");
    EXPECT_EQ(env.state.route, (Route{PageKind::Filter, "2", 0}));
    EXPECT_EQ(env.state.page.filters["classify"], "2");
    env.act(ActionKind::ToggleFilterRow, 0, 0, "areas");
    EXPECT_EQ(env.state.page.expandedRows, (std::set<std::string>{"areas"}));
    env.act(ActionKind::ToggleFilterRow, 0, 0, "areas");
    EXPECT_TRUE(env.state.page.expandedRows.empty());

    // On other pages there are no filter rows, so the toggle must leave no trace in the page
    // state.
    ControllerEnv home;
    home.act(ActionKind::ToggleFilterRow, 0, 0, "areas");
    EXPECT_TRUE(home.state.page.expandedRows.empty());
}

TEST(DetailPage, LineOrderAndDescription) {
    ControllerEnv env;
    // All three values belong to the line shown so far; another line has its own episode list, so
    // each must return to its start value.
    env.state.page.episodeRange = 3;
    env.state.page.episodesReversed = true;
    env.state.page.rangeSyncedEpisode = 7;
    env.act(ActionKind::SelectLine, 2);
    EXPECT_EQ(env.state.page.detailLine, 2);
    EXPECT_FALSE(env.state.page.episodesReversed);
    EXPECT_EQ(env.state.page.episodeRange, 0);
    EXPECT_EQ(env.state.page.rangeSyncedEpisode, -1);
    // Set again so that the reversal has something to reset: in the opposite order the same range
    // index would show other episodes.
    env.state.page.episodeRange = 2;
    env.act(ActionKind::ReverseEpisodes);
    EXPECT_TRUE(env.state.page.episodesReversed);
    EXPECT_EQ(env.state.page.episodeRange, 0);
    env.act(ActionKind::ToggleDescription);
    EXPECT_TRUE(env.state.page.descriptionExpanded);
}

TEST(Lists, TabsStatusSortAndOwnRequests) {
    ControllerEnv env;
    env.state.route = Route{PageKind::Playlists, "", 0};
    env.act(ActionKind::PlaylistsTab, 0, 0, "my");
    EXPECT_EQ(env.state.modal, ModalKind::Login) << "my playlists need a login";
    // The tab must not move before the login, otherwise the page would show "my" without any data
    // to fill it.
    EXPECT_EQ(env.state.page.tab, "all");
    EXPECT_TRUE(env.sent().empty());

    // The login dialog opened by the refusal is closed by hand, as login() here stands for a login
    // made elsewhere.
    env.state.modal = ModalKind::None;
    env.login();
    // Page 3 belonged to the other tab; the request below must ask for page 1.
    env.state.page.pageNumber = 3;
    env.act(ActionKind::PlaylistsTab, 0, 0, "my");
    env.settle();
    EXPECT_EQ(env.state.page.tab, "my");
    EXPECT_EQ(env.sentLines().back(), R"(GET /playlists/my ?{"page":"1","per_page":"24"})");

    ControllerEnv req;
    req.state.route = Route{PageKind::Requests, "", 0};
    req.act(ActionKind::RequestsStatus, 0);
    req.act(ActionKind::RequestsSort, 0, 0, "upvote_count");
    req.settle();
    // Status and sort are kept side by side: the request caused by the sort still carries the
    // status chosen before. The position counts every request since this environment was created,
    // so an added request on this page shifts it, and the one used below too.
    EXPECT_EQ(
        req.sentLines().at(2),
        R"(GET /requests ?{"order":"desc","order_by":"upvote_count","page":"1","per_page":"18","status":"0"})");
    req.act(ActionKind::ToggleMyRequests);
    EXPECT_EQ(req.state.modal, ModalKind::Login);
    EXPECT_FALSE(req.state.page.mineOnly);
    req.state.modal = ModalKind::None;
    req.login();
    req.act(ActionKind::ToggleMyRequests);
    req.settle();
    EXPECT_TRUE(req.state.page.mineOnly);
    EXPECT_EQ(req.sent().at(4).path, "/requests/my");
    // Takes the login away while mineOnly is on. Switching it off must still work, or the user
    // would be stuck in a list that can no longer be loaded.
    req.state.auth = JsonValue();
    req.act(ActionKind::ToggleMyRequests);  // turning it off needs no login
    EXPECT_FALSE(req.state.page.mineOnly);
}

TEST(Strips, StepOrJumpWrappingAndNeverDividingByZero) {
    struct Case {
        const char* name;
        int32_t offset, step, count, arg;
        int32_t want;
    };
    // Count is the number of stops and offset is stop times step. "step 2 forward": offset 2 is
    // stop 1, one further is stop 2 of 3, so offset 4. Arguments from 100 up are jumps: 102 means
    // stop 2, and 2147483647 gives 2147483547, which modulo 5 is 2. A step or count of zero or
    // less is taken as 1, so neither can cause a division by zero.
    const Case cases[] = {
        {"back from 0 of 5", 0, 1, 5, -1, 4},
        {"jump to 2", 0, 1, 5, 102, 2},
        {"step 2 forward", 2, 2, 3, 1, 4},
        {"wrap forward", 4, 1, 5, 1, 0},
        {"zero step", 3, 0, 5, 1, 4},
        {"zero count", 3, 1, 0, 1, 0},
        {"negative everything", -7, -2, -3, -1, 0},
        {"far jump", 0, 1, 5, 2147483647, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerEnv env;
        env.state.page.carouselOffset = c.offset;
        env.state.page.carouselStep = c.step;
        env.state.page.carouselCount = c.count;
        env.act(ActionKind::ScrollStrip, c.arg);
        EXPECT_EQ(env.state.page.carouselOffset, c.want);
        // One repaint is expected in each row, including those where the strip has a single stop.
        EXPECT_EQ(env.repaints(), 1);
    }
}

}  // namespace
}  // namespace qv
