// The schedule: where a comment lands, which repeats are dropped, how a
// loaded list takes the place of the items, and clearing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/windows/app/danmaku/danmaku_recording.h"
#include "native/windows/app/danmaku/danmaku_renderer.h"
#include "native/windows/app/danmaku/danmaku_schedule.h"
#include "native/windows/app/danmaku/tests/support/danmaku_test_items.h"

namespace qv::dm {
namespace {

using test::item;
using test::texts;

// The standard leaves a moved-from string valid but unspecified, so the empty source is a promise
// of DanmakuItem itself. The move assignment and then the move constructor are held to it.
TEST(DanmakuItemTest, MoveTakesBothTextsAndLeavesTheSourceEmpty) {
    DanmakuItem from = item(3.5, "hello", 2, "#FF0000");
    DanmakuItem to;
    to = std::move(from);
    EXPECT_EQ(to.time, 3.5);
    EXPECT_EQ(to.mode, 2);
    EXPECT_EQ(to.text, u"hello");
    EXPECT_EQ(to.color, "#FF0000");
    EXPECT_TRUE(from.text.empty());
    EXPECT_TRUE(from.color.empty());
    DanmakuItem built(std::move(to));
    EXPECT_EQ(built.text, u"hello");
    EXPECT_TRUE(to.text.empty());
    EXPECT_TRUE(to.color.empty());
}

TEST(DanmakuModeTest, OnlyOneAndTwoAreFixed) {
    EXPECT_EQ(danmakuModeOf(1), DanmakuMode::Top);
    EXPECT_EQ(danmakuModeOf(2), DanmakuMode::Bottom);
    // Values other than 1 and 2 scroll instead of being refused; 0 is also the mode that item()
    // gives by default.
    for (int32_t m : {0, 3, -1, 100}) EXPECT_EQ(danmakuModeOf(m), DanmakuMode::Scrolling) << m;
}

// Two comments count as repeats when whole second, mode, text and colour agree. 10.2 and 10.9 both
// floor to 10, so the second "a" goes; 11.1 floors to 11 and stays.
TEST(AddDanmakuTest, RepeatsOfOneSecondAreDropped) {
    struct Case {
        const char* name;
        std::vector<DanmakuItem> before;
        DanmakuItem added;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"same second", {item(10.2, "a")}, item(10.9, "a"), {"a"}},
        {"next second", {item(10.9, "a")}, item(11.1, "b"), {"a", "b"}},
        {"same text in the next second", {item(10.9, "a")}, item(11.1, "a"), {"a", "a"}},
        {"other colour", {item(10.2, "a")}, item(10.2, "a", 0, "#FF0000"), {"a", "a"}},
        {"other mode", {item(10.2, "a")}, item(10.2, "a", 1), {"a", "a"}},
        {"longer text", {item(10.2, "a")}, item(10.2, "ab"), {"a", "ab"}},
        {"whole second is its own start", {item(10.0, "a")}, item(10.99, "a"), {"a"}},
        {"earlier second", {item(10.0, "a")}, item(9.99, "a"), {"a", "a"}},
        {"not a number", {item(1, "a")}, item(std::nan(""), "b"), {"a"}},
        {"infinite", {item(1, "a")}, item(INFINITY, "b"), {"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DanmakuSchedule s;
        // The table is const, so a copy is handed over. Building the starting state through
        // addDanmaku means it has passed the same rules as the item under test.
        for (const DanmakuItem& i : c.before) addDanmaku(s, DanmakuItem(i));
        addDanmaku(s, DanmakuItem(c.added));
        EXPECT_EQ(texts(s.items), c.want);
        // Texts alone can't show a wrong order in "earlier second", where both read "a". This
        // check would fail if 9.99 stood after 10.0.
        EXPECT_TRUE(test::scheduleInvariantsHold(s.items));
    }
}

TEST(AddDanmakuTest, EqualTimesGoAfterTheOnesThere) {
    DanmakuSchedule s;
    addDanmaku(s, item(5, "b"));
    addDanmaku(s, item(2, "a"));
    addDanmaku(s, item(5, "c"));
    addDanmaku(s, item(9, "e"));
    // By now the items are a(2), b(5), c(5), e(9), so "d" has to go in after "c" and before "e";
    // appending it would break the order.
    addDanmaku(s, item(5, "d"));
    EXPECT_EQ(texts(s.items), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

// A list goes in when the schedule's generation, the requested one and the current one agree. In
// "playback moved on" the schedule still matches the request (4 and 4), and the current value 5
// alone refuses it.
TEST(InstallDanmakuListTest, OnlyForTheCurrentPlayback) {
    struct Case {
        const char* name;
        int32_t schedule, requested, current;
        bool installed;
    };
    const Case cases[] = {
        {"current", 4, 4, 4, true},
        {"schedule moved on", 5, 4, 5, false},
        {"playback moved on", 4, 4, 5, false},
        {"player closed", -1, 4, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DanmakuSchedule s;
        s.generation = c.schedule;
        addDanmaku(s, item(1, "own"));
        EXPECT_EQ(installDanmakuList(s, c.requested, c.current, {item(0.5, "listed")}),
                  c.installed);
        // A refused list leaves the held items as they were. An accepted one is merged by time, so
        // "listed" at 0.5 comes before "own" at 1.
        const std::vector<std::string> want = c.installed
                                                  ? std::vector<std::string>{"listed", "own"}
                                                  : std::vector<std::string>{"own"};
        EXPECT_EQ(texts(s.items), want);
    }
}

TEST(InstallDanmakuListTest, ItemsHeldBeforeStayUnlessTheListRepeatsThem) {
    DanmakuSchedule s;
    s.generation = 1;
    addDanmaku(s, item(3.2, "own"));
    addDanmaku(s, item(7.0, "tie"));
    addDanmaku(s, item(12.4, "echoed"));
    // Differs from the listed "own" at 20.5 in colour, so the two are no repeats although they
    // share second 20.
    addDanmaku(s, item(20.0, "own", 0, "#00FF00"));
    std::vector<DanmakuItem> listed;
    listed.push_back(item(1, "l1"));
    listed.push_back(item(7.0, "l7"));
    listed.push_back(item(12.9, "echoed"));  // the service's copy of the own comment
    listed.push_back(item(20.5, "own"));     // same text, other colour
    listed.push_back(item(30, "l30"));
    // ASSERT, because a refused list would leave four items and the index 4 used below would be
    // out of range.
    ASSERT_TRUE(installDanmakuList(s, 1, 1, std::move(listed)));
    // At the tie on 7.0 the listed "l7" goes before the held "tie". In second 12 the held 12.4
    // gives way to the listed 12.9.
    EXPECT_EQ(texts(s.items),
              (std::vector<std::string>{"l1", "own", "l7", "tie", "echoed", "own", "own", "l30"}));
    EXPECT_EQ(s.items[4].time, 12.9);  // the listed one stayed
    EXPECT_EQ(s.items[5].color, "#00FF00");
    EXPECT_EQ(s.items[6].color, "#FFFFFF");
    EXPECT_TRUE(test::scheduleInvariantsHold(s.items));
}

TEST(InstallDanmakuListTest, RepeatsInsideTheListAreDroppedFirstOneStays) {
    DanmakuSchedule s;
    s.generation = 1;
    std::vector<DanmakuItem> listed;
    listed.push_back(item(4.1, "666"));
    listed.push_back(item(4.5, "666", 0, "#FF0000"));
    // Repeats the 4.1 entry with the red 4.5 one in between, so comparing neighbours alone would
    // miss it.
    listed.push_back(item(4.8, "666"));
    listed.push_back(item(5.0, "666"));
    ASSERT_TRUE(installDanmakuList(s, 1, 1, std::move(listed)));
    ASSERT_EQ(s.items.size(), 3u);
    EXPECT_EQ(s.items[0].time, 4.1);
    EXPECT_EQ(s.items[1].time, 4.5);
    EXPECT_EQ(s.items[2].time, 5.0);
}

// Needs a stable sort: "c" and "d" share time 9, "a" and "b" share 2, and both pairs must keep
// their order of arrival.
TEST(InstallDanmakuListTest, AnUnsortedListIsSortedKeepingTies) {
    DanmakuSchedule s;
    s.generation = 1;
    std::vector<DanmakuItem> listed;
    listed.push_back(item(9, "c"));
    listed.push_back(item(2, "a"));
    listed.push_back(item(9, "d"));
    listed.push_back(item(2, "b"));
    ASSERT_TRUE(installDanmakuList(s, 1, 1, std::move(listed)));
    EXPECT_EQ(texts(s.items), (std::vector<std::string>{"a", "b", "c", "d"}));
}

// A hostile list puts every comment in one second, half of them repeats, over
// a schedule that already holds many: the result is what one insertion after
// another would give, and the install stays one pass.
TEST(InstallDanmakuListTest, CrowdedSecondOverAFullSchedule) {
    DanmakuSchedule s;
    s.generation = 1;
    std::vector<DanmakuItem> held;
    // Four items a second, on times that are exact in binary: own400 falls on 100.0 and own403 on
    // 100.75.
    for (int i = 0; i < 20000; ++i)
        held.push_back(item(i * 0.25, test::numbered("own", i).c_str()));
    ASSERT_TRUE(installDanmakuList(s, 1, 1, std::move(held)));
    std::vector<DanmakuItem> listed;
    for (int i = 0; i < 20000; ++i) {
        // Times run from 100 to 100.19999, all in second 100. The names start over at i = 10000,
        // so the second half repeats the first.
        listed.push_back(item(100 + i * 1e-5, test::numbered("c", i % 10000).c_str()));
    }
    // The held own401 sits at 100.25.
    listed.push_back(item(100.5, "own401"));  // repeats a held one of second 100
    ASSERT_TRUE(installDanmakuList(s, 1, 1, std::move(listed)));
    EXPECT_EQ(s.items.size(), 20000u + 10000u + 1u - 1u);
    EXPECT_TRUE(test::scheduleInvariantsHold(s.items));
    // Second 100: on equal times the listed one goes first, as an insertion
    // after it would; the held own401 gave way to the listed copy.
    EXPECT_EQ(test::utf8(s.items[400].text), "c0");
    EXPECT_EQ(test::utf8(s.items[401].text), "own400");
    // own0 to own399 fill indexes 0 to 399, c0 takes 400 and own400 takes 401. c1 to c9999 follow
    // from 402, so c9999 lands on 10400.
    EXPECT_EQ(test::utf8(s.items[10400].text), "c9999");
    EXPECT_EQ(test::utf8(s.items[10401].text), "own401");
    EXPECT_EQ(s.items[10401].time, 100.5);
    EXPECT_EQ(test::utf8(s.items[10402].text), "own402");
}

// NaN compares false with every number, so one left in during the sort would break the strict weak
// ordering that standard sorts rely on.
TEST(InstallDanmakuListTest, TimesThatAreNoNumbersAreDropped) {
    DanmakuSchedule s;
    s.generation = 1;
    std::vector<DanmakuItem> listed;
    listed.push_back(item(2, "b"));
    listed.push_back(item(std::nan(""), "nan"));
    listed.push_back(item(1, "a"));
    listed.push_back(item(-INFINITY, "minus infinity"));
    ASSERT_TRUE(installDanmakuList(s, 1, 1, std::move(listed)));
    EXPECT_EQ(texts(s.items), (std::vector<std::string>{"a", "b"}));
}

// At 1e300 adding 1 gives the same double back, so a second's end worked out as start + 1 would
// equal its start. Repeats must still be found there, by the list and by a single add.
TEST(InstallDanmakuListTest, HugeTimesStillEndTheirSecond) {
    DanmakuSchedule s;
    s.generation = 1;
    std::vector<DanmakuItem> listed;
    listed.push_back(item(1e300, "a"));
    listed.push_back(item(1e300, "b"));
    listed.push_back(item(1.5e300, "a"));
    ASSERT_TRUE(installDanmakuList(s, 1, 1, std::move(listed)));
    EXPECT_EQ(texts(s.items), (std::vector<std::string>{"a", "b", "a"}));
    addDanmaku(s, item(1e300, "a"));
    EXPECT_EQ(s.items.size(), 3u);
}

TEST(ClearDanmakuTest, RendererGoneItemsEmptyTwiceOver) {
    DanmakuSchedule s;
    clearDanmaku(s);  // nothing there
    EXPECT_EQ(s.renderer, nullptr);
    EXPECT_TRUE(s.items.empty());

    // These two are destroyed before s, which was declared earlier, so the renderer made from them
    // has to be gone from s by the end of the test.
    DanmakuRecording log;
    RecordingDanmakuFactory factory(log);
    s.generation = 1;
    // Times 0 to 3.9 with one text leave four items, one for each whole second. "shown" then joins
    // "x" at time 0.
    for (int i = 0; i < 40; ++i) addDanmaku(s, item(0.1 * i, "x"));
    addDanmaku(s, item(0, "shown"));
    DanmakuFrameInput in;
    in.enabled = in.mpvActive = in.windowShown = true;
    in.playGeneration = 1;
    in.width = 1280;
    in.height = 720;
    ASSERT_EQ(renderDanmakuFrame(s, in, factory), DanmakuFrameResult::Shown);
    ASSERT_EQ(log.layer.size(), 2u);
    // Taken before clearing, to prove that the items' buffer is kept for reuse and that exactly
    // one more commit follows.
    const size_t capacity = s.items.capacity();
    const size_t commits = log.count(DanmakuCallKind::Commit);

    clearDanmaku(s);
    EXPECT_EQ(s.renderer, nullptr);
    EXPECT_TRUE(s.items.empty());
    EXPECT_EQ(s.items.capacity(), capacity);
    EXPECT_EQ(log.backends, 0);
    EXPECT_EQ(log.visuals, 0);
    EXPECT_TRUE(log.layer.empty());
    EXPECT_EQ(log.count(DanmakuCallKind::Commit), commits + 1);  // the reset's
    clearDanmaku(s);
    EXPECT_EQ(s.renderer, nullptr);
}

}  // namespace
}  // namespace qv::dm
