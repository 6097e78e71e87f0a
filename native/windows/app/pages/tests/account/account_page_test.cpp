// The account page: how it reads the VIP expiry and what the status card
// says, the statistics and activity texts, the strip of recent titles and
// the regions a user can click.
#include <gtest/gtest.h>

#include <ctime>

#include "native/windows/app/canvas/framework/tests/support/page_env.h"
#include "native/windows/app/canvas/toolkit/region_ids.h"
#include "native/windows/app/pages/account_page.h"
#include "native/windows/app/pages/page_table.h"

namespace qv::canvastest {
namespace {

namespace r = qv::regions;

// A clock in a fixed zone east of UTC, standing at a fixed time.
class FixedClock : public LocalClock {
  public:
    int64_t now;
    // Seconds east of UTC, added to a time before it is split into its parts.
    int64_t offset;
    FixedClock(int64_t nowUnix, int64_t offsetSeconds) : now(nowUnix), offset(offsetSeconds) {}
    int64_t nowUnix() const override { return now; }
    bool toLocal(int64_t t, std::tm& out) const override {
        std::time_t shifted = static_cast<std::time_t>(t + offset);
        // The time is already shifted, so reading it as UTC yields the local parts and the
        // machine's own zone plays no role. The result lives in a shared static buffer and is null
        // for a time it cannot represent, hence the check and the copy.
        std::tm* g = std::gmtime(&shifted);
        if (!g) return false;
        out = *g;
        return true;
    }
};

constexpr int64_t k2030 = 1893456000;  // 2030-01-01 00:00:00 UTC

// A zone in the text wins over the clock: 03:04:05 at +08:00 is 19:04:05 UTC on the day before.
// Text without a zone is read in the clock's zone. Bare digits count as seconds, or as
// milliseconds when there are 13 of them, and a time before 1970 counts as none.
TEST(VipExpiry, TextsReadAsSecondsSince1970) {
    // The current time is 0 and only the 8 hour offset enters the expected values, so the parsing
    // must not depend on now.
    FixedClock utc8(0, 8 * 3600);
    struct Case {
        const char* text;
        int64_t want;  // -1: none
    };
    const Case cases[] = {
        {"2030-01-02T03:04:05+08:00", k2030 + 19 * 3600 + 4 * 60 + 5},
        {"2030-01-02 03:04:05-05:30", k2030 + 86400 + 3 * 3600 + 4 * 60 + 5 + 5 * 3600 + 30 * 60},
        {"2030-01-02T03:04:05Z", k2030 + 86400 + 3 * 3600 + 4 * 60 + 5},
        {"2030-01-02", k2030 + 86400 - 8 * 3600},  // local midnight
        {"2030-01-02 03:04", k2030 + 86400 + 3 * 3600 + 4 * 60 - 8 * 3600},
        {" 1893456000 ", k2030},
        {"1893456000123", k2030},
        {"1969-12-31", -1},
        {"garbage", -1},
        {"2030-13-01", -1},
        {"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<int64_t> got = pages::parseVipExpiry(c.text, utc8);
        if (c.want < 0) {
            EXPECT_FALSE(got.has_value());
        } else {
            // Ends the test before an empty optional could be dereferenced below.
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(*got, c.want);
        }
    }
}

// Days are rounded up, so one second left is 1 day and three days and a second are 4. A date
// decides by itself, even against the flag; the flag counts only when there is no date.
TEST(VipExpiry, StatusDaysLeftAndTheLoginFlag) {
    FixedClock clock(k2030, 0);
    struct Case {
        const char* name;
        int64_t expiresIn;  // seconds from now; 0: no expiry text
        bool isVip;
        bool active;
        int64_t days;
        bool dated;
    };
    const Case cases[] = {
        {"in the past, even with the flag", -10, true, false, 0, true},
        {"one second", 1, false, true, 1, true},
        {"seven days", 7 * 86400, false, true, 7, true},
        {"eight days", 8 * 86400, false, true, 8, true},
        {"three days and a second", 3 * 86400 + 1, false, true, 4, true},
        {"no expiry, a VIP", 0, true, true, 0, false},
        {"no expiry, not a VIP", 0, false, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Zero stands for an empty text here, so the table cannot express an expiry at exactly the
        // current second.
        std::string text = c.expiresIn ? std::to_string(k2030 + c.expiresIn) : std::string();
        pages::VipStatus s = pages::vipStatus(text, c.isVip, clock);
        EXPECT_EQ(s.active, c.active);
        EXPECT_EQ(s.daysLeft, c.days);
        EXPECT_EQ(!s.date.empty(), c.dated);
    }
    EXPECT_EQ(pages::vipStatus(std::to_string(k2030 + 5), false, clock).date, "2030-01-01");
}

// Hours other than zero are shown as they come, even beside a seconds value. Otherwise the seconds
// are split: 5400 is 1 hour 30 and 59 rounds down to 0 minutes. A zero may arrive as a number or
// as text.
TEST(AccountTexts, WatchTime) {
    struct Case {
        const char* stats;
        const char* want;
    };
    const Case cases[] = {
        {R"({"watch_hours":0,"watch_seconds":5400})", "1小时30分"},
        {R"({"watch_hours":"0","watch_seconds":59})", "0分钟"},
        {R"({"watch_hours":0,"watch_seconds":9000})", "2小时30分"},
        {R"({"watch_hours":12,"watch_seconds":5400})", "12"},
        {R"({"watch_seconds":0})", "0"},
        {"null", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stats);
        EXPECT_EQ(pages::watchTimeText(parseJson(c.stats)), c.want);
    }
}

// A ready-made time text goes in unchanged. A timestamp loses its T and its seconds, a bare date
// stays whole, and no time gives an empty string. A rating without a score drops the score, and an
// unknown type falls back to a general word.
TEST(AccountTexts, ActivityLinesAndTimes) {
    FixedClock clock(k2030, 0);
    struct Case {
        const char* entry;
        const char* line;
        const char* time;
    };
    const Case cases[] = {
        {R"({"type":"watch","title":"A","time_text":"刚刚"})", "观看了《A》", "刚刚"},
        {R"({"type":"favorite","title":"A","time":"2026-01-02T03:04:05"})", "收藏了《A》",
         "2026-01-02 03:04"},
        {R"({"type":"rating","title":"A","extra":8})", "评分了《A》8分", ""},
        {R"({"type":"rating","title":"A"})", "评分了《A》", ""},
        {R"({"type":"request","title":"A","time":"2026-01-02"})", "求片《A》", "2026-01-02"},
        {R"({"type":"other","title":" "})", "活动", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        JsonValue e = parseJson(c.entry);
        EXPECT_EQ(pages::activityLine(e), c.line);
        EXPECT_EQ(pages::activityTime(e, clock), c.time);
    }
}

// A signed-in user on the account page, with no statistics, activities or recent titles until a
// test adds them.
struct AccountEnv : PageEnv {
    AccountEnv() {
        state.auth = parseJson(R"({"token":"t","user_id":7,"nickname":"凯"})");
        state.route = Route{PageKind::Account, "", 0};
        // The balance is a number and the coins are text, so a page painted from this covers both
        // forms.
        state.profile = parseJson(R"({"balance":3.5,"coin":"12","email":"k@x.cn"})");
    }
    void paint(float width = 944) {
        repaint();
        painter.width = width;
        // Tall enough to hold the whole page, so regions far down are not lost to the edge of the
        // view.
        painter.viewHeight = 4000;
        pages::paintPage(painter);
    }
    bool drew(const std::string& t) const { return canvas.findText(t) != nullptr; }
    // Fills the list behind the strip with ids and titles numbered from 1. The episode cycles
    // through 1, 2 and 0, so every third title has episode zero.
    void recent(int n) {
        std::string list = "[";
        for (int i = 1; i <= n; ++i) {
            list += (i > 1 ? "," : "") + std::string(R"({"vod_id":)") + std::to_string(i) +
                    R"(,"title":"T)" + std::to_string(i) + R"(","episode":)" +
                    std::to_string(i % 3) + "}";
        }
        state.page.data3 = parseJson(list + "]");
    }
};

TEST(AccountPage, RegionsAndTheirActions) {
    AccountEnv env;
    // The first entry names a title id and the second does not; the checks below rely on that
    // difference.
    env.state.page.data2 =
        parseJson(R"([{"type":"watch","title":"A","vod_id":5},{"type":"rating","title":"B"}])");
    env.paint();
    EXPECT_EQ(env.regionWithId(r::kAccountRecharge)->action, act(ActionKind::OpenRecharge));
    EXPECT_EQ(env.regionWithId(r::kAccountVipCard)->action, act(ActionKind::NavItem, 12));
    EXPECT_EQ(env.regionWithId(r::kAccountStats[0])->action, act(ActionKind::NavItem, 10));
    EXPECT_EQ(env.regionWithId(r::kAccountStats[1])->action, act(ActionKind::NavItem, 9));
    EXPECT_EQ(env.regionWithId(r::kAccountStats[2]), nullptr) << "ratings lead nowhere";
    EXPECT_EQ(env.regionWithId(r::kAccountStats[3])->action, act(ActionKind::NavItem, 7));
    // The order must match the indexes of kAccountQuickActions, as the loop compares position by
    // position.
    const Action quick[] = {act(ActionKind::OpenRecharge), act(ActionKind::NavItem, 10),
                            act(ActionKind::NavItem, 6),   act(ActionKind::NavItem, 7),
                            act(ActionKind::NavItem, 12),  act(ActionKind::NavItem, 9),
                            act(ActionKind::EditProfile),  act(ActionKind::ChangePassword)};
    for (int i = 0; i < 8; ++i) {
        ASSERT_NE(env.regionWithId(r::kAccountQuickActions[i]), nullptr) << i;
        EXPECT_EQ(env.regionWithId(r::kAccountQuickActions[i])->action, quick[i]) << i;
    }
    EXPECT_EQ(env.regionWithId(r::kAccountActivities[0])->action, act(ActionKind::OpenVideo, 5));
    EXPECT_EQ(env.regionWithId(r::kAccountActivities[1]), nullptr) << "no title id, no click";
    // The sign-in data has no VIP fields and the profile no join date, so the texts for an
    // ordinary member and the dashes for the date are expected.
    for (const char* t : {"¥3.50", "12", "k@x.cn", "加入于 --", "普通会员", "尚未开通 VIP",
                          "解锁高清清晰度", "立即开通", "观看了《A》", "评分了《B》", "快速操作"}) {
        EXPECT_TRUE(env.drew(t)) << t;
    }
    EXPECT_EQ(env.regionsOf(ActionKind::ScrollStrip).size(), 0u) << "no recent titles, no strip";
    EXPECT_FALSE(env.drew("最近观看"));
}

// At a width of 900 seven titles fit. Twelve titles then have 12 - 7 + 1 = 6 scroll positions, and
// the last one starts at offset 5, whose first item is title 6.
TEST(AccountPage, TheStripShowsWhatFitsAndScrolls) {
    struct Case {
        int titles;
        int visible;
        int pages;
        bool arrows;
    };
    const Case cases[] = {{7, 7, 1, false}, {12, 7, 6, true}, {3, 3, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.titles);
        AccountEnv env;
        env.recent(c.titles);
        env.state.page.carouselOffset = 9;  // beyond the end: pulled back
        env.paint(900);
        EXPECT_EQ(env.state.page.carouselStep, 1);
        EXPECT_EQ(env.state.page.carouselCount, c.pages);
        // Painting writes the corrected offset back into the state: 9 becomes 5 for twelve titles
        // and 0 where everything fits.
        EXPECT_EQ(env.state.page.carouselOffset, c.titles - c.visible);
        std::vector<const HitRegion*> items;
        for (const HitRegion& h : env.painter.regions) {
            // The end of the range is exclusive. Items are collected by id, as OpenVideo regions
            // may come from other parts of the page too.
            if (h.id >= r::kAccountStrip.first && h.id < r::kAccountStrip.end())
                items.push_back(&h);
        }
        ASSERT_EQ(items.size(), static_cast<std::size_t>(c.visible));
        EXPECT_EQ(items[0]->action, act(ActionKind::OpenVideo, c.titles - c.visible + 1));
        EXPECT_EQ(env.regionsOf(ActionKind::ScrollStrip).size(), c.arrows ? 2u : 0u);
        // This region exists in all three cases, also where nothing scrolls and no ScrollStrip
        // region is recorded.
        EXPECT_EQ(env.regionWithId(r::kAccountStripArrows[0])->action, act(ActionKind::NavItem, 9));
    }
}

// A past date beats the flag, so the first card offers a renewal and the badge falls back to
// ordinary member. In the second case there is no date and the flag alone makes the user a member.
TEST(AccountPage, VipCardTexts) {
    struct Case {
        const char* name;
        const char* auth;
        std::vector<const char*> texts;
    };
    const Case cases[] = {
        {"expired although flagged",
         R"({"token":"t","is_vip":true,"vip_expire_time":"2001-02-03"})",
         {"VIP 已过期", "2001-02-03 已到期", "续费后立即恢复高清清晰度等会员权益", "重新开通",
          "普通会员"}},
        {"flagged without expiry",
         R"({"token":"t","is_vip":true})",
         {"VIP 会员 · 有效期", "VIP 会员已开通", "畅享全部会员权益", "续费", "VIP 会员"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AccountEnv env;
        // Replaces the sign-in data of the environment as a whole, so the nickname and user id are
        // gone too.
        env.state.auth = parseJson(c.auth);
        env.paint();
        for (const char* t : c.texts) EXPECT_TRUE(env.drew(t)) << t;
    }
}

TEST(AccountPage, ALongNameShrinksTo22AtMost) {
    AccountEnv env;
    env.state.auth =
        parseJson(R"({"token":"t","nickname":"一二三四五六七八九十一二三四五六七八九十"})");
    env.paint();
    // Finds the name only if all twenty characters were drawn as one text, so shortening it would
    // fail here and only a smaller size passes.
    const DrawOp* name = env.canvas.findText("一二三四五六七八九十一二三四五六七八九十");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->size, 22);
    const DrawOp* badge = env.canvas.findText("普通会员");
    ASSERT_NE(badge, nullptr);
    EXPECT_GE(badge->rect.x, name->rect.x + name->rect.width + 10) << "the badge follows the name";
}

// Neither activities nor recent titles are set, so no region may open a video.
TEST(AccountPage, NoActivityShowsTheEmptyNote) {
    AccountEnv env;
    env.paint();
    EXPECT_TRUE(env.drew("暂无活动记录"));
    EXPECT_TRUE(env.drew("去浏览影片、收藏或评分吧"));
    EXPECT_TRUE(env.regionsOf(ActionKind::OpenVideo).empty());
}

}  // namespace
}  // namespace qv::canvastest
