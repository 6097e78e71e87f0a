// The danmaku client against the fake service's danmaku server: real HTTP,
// the server's request log as the witness of what went on the wire.
#include <gtest/gtest.h>

#include <string>

#include "internal/apiclient/pipeline.h"
#include "internal/apiclient/transport.h"
#include "internal/danmaku/service.h"
#include "tests/support/fake_world.h"

namespace qv::danmaku {
namespace {

using apiclient::Json;

const char* const kUserAgent = "Lumavo PC App/1.0.6 (windows; amd64)";

// A world of the fake service, and the danmaku client and configuration
// that point at its danmaku server.
class World : public testsupport::FakeWorld {
  public:
    config::State config() const {
        config::State s;
        s.danmakuGet = danmakuGet;
        s.danmakuAdd = danmakuAdd;
        return s;
    }
    Service service(apiclient::Millis timeout = apiclient::Millis(20000)) const {
        ServiceOptions o;
        apiclient::TransportOptions t;
        t.totalTimeout = timeout;
        o.transport = apiclient::makeSystemTransport(t, apiclient::systemClock());
        o.clock = apiclient::systemClock();
        o.userAgent = kUserAgent;
        o.entryUrl = entry;
        o.timeout = timeout;
        return Service(std::move(o));
    }
};

TEST(DanmakuLive, ListOfTheFixtureEpisode) {
    World w;
    EXPECT_EQ(w.service().danmakuList(w.config(), 101, 1),
              R"({"items":[{"color":"#FFFFFF","mode":0,"text":"前方高能","time":1.5},)"
              R"({"color":"#ff0000","mode":1,"text":"顶部弹幕","time":3},)"
              R"({"color":"#00ff00","mode":2,"text":"底部弹幕","time":4.5}]})");
    Json log = w.stats()["log"];
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["method"], "GET");
    EXPECT_EQ(log[0]["path"], "/danmaku/101.1");
    EXPECT_EQ(log[0]["headers"]["User-Agent"], kUserAgent);
    EXPECT_EQ(log[0]["headers"]["Accept"], "application/json");
    EXPECT_FALSE(log[0]["headers"].contains("Authorization"));
    EXPECT_FALSE(log[0]["headers"].contains("X-Device-Id"));
}

TEST(DanmakuLive, SentCommentIsStoredAndListed) {
    World w;
    config::State s = w.config();
    s.auth.token = "qv-test-token-1001";
    s.auth.userId = 1001;
    s.auth.nickname = "测试员";
    std::string reply = w.service().sendDanmaku(s, 812, 3, "你好 {hi}", 42, "#00ff00", 0);
    Json r = Json::parse(reply, nullptr, false);
    EXPECT_EQ(r.value("code", -9), 0) << reply;
    EXPECT_EQ(r.value("msg", ""), "发送成功");

    Json entry = w.stats()["log"].back();
    EXPECT_EQ(entry["method"], "POST");
    EXPECT_EQ(entry["path"], "/danmaku/send");
    EXPECT_EQ(entry["body"], R"({"color":"#00ff00","content":"你好 {hi}","episode":3,"time":42,)"
                             R"("type":0,"user_id":1001,"username":"测试员","video_id":812})");
    EXPECT_EQ(entry["headers"]["Content-Type"], "application/json");
    EXPECT_FALSE(entry["headers"].contains("Authorization"));

    EXPECT_EQ(w.service().danmakuList(s, 812, 3),
              R"({"items":[{"color":"#00ff00","mode":0,"text":"你好 {hi}","time":42}]})");
}

TEST(DanmakuLive, Failures) {
    struct Case {
        const char* name;
        std::string switches;
        const char* want;
        int timeoutMs;  // short only where the time-out is the point: 17 MB
                        // over a busy loopback can take longer than a second
    };
    const Case cases[] = {
        {"an HTML page", R"({"reply":{"status":200,"raw":true,"server":"danmaku"}})",
         "弹幕服务返回异常", 20000},
        {"over 16 MiB", R"({"oversize":{"server":"danmaku","bytes":17000000}})",
         "弹幕服务返回异常", 20000},
        {"a redirect is not followed",
         R"({"redirect":{"status":302,"location":"/danmaku/101.1","server":"danmaku"}})",
         "弹幕服务返回异常", 20000},
        {"no answer in time", R"({"delay":{"ms":3000,"server":"danmaku"}})",
         "网络超时，请检查网络", 1000},
        {"server down", R"({"down":["danmaku"]})", "服务器拒绝连接", 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.switches(Json::parse(c.switches));
        Service s = w.service(apiclient::Millis(c.timeoutMs));
        Json list = Json::parse(s.danmakuList(w.config(), 101, 1));
        EXPECT_EQ(list.value("error", ""), c.want);
        EXPECT_EQ(list["items"], Json::array());
        Json sent = Json::parse(s.sendDanmaku(w.config(), 101, 1, "x", 0, "", 0));
        EXPECT_EQ(sent.value("code", 0), -1);
        EXPECT_EQ(sent.value("msg", ""), c.want);
    }
}

TEST(DanmakuLive, RedirectTargetIsNeverAsked) {
    World w;
    w.switches(Json::parse(R"({"redirect":{"status":302,"location":"/danmaku/101.1",)"
                           R"("server":"danmaku","times":1}})"));
    w.service().danmakuList(w.config(), 7, 7);
    Json log = w.stats()["log"];
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["path"], "/danmaku/7.7");
}

TEST(DanmakuLive, ErrorStatusWithJsonIsAReply) {
    World w;
    w.switches(Json::parse(R"({"reply":{"status":500,"server":"danmaku"}})"));
    Service s = w.service();
    EXPECT_EQ(s.danmakuList(w.config(), 101, 1), R"({"items":[]})");
    Json sent = Json::parse(s.sendDanmaku(w.config(), 101, 1, "x", 0, "", 0));
    EXPECT_EQ(sent.value("code", 0), 500);
}

}  // namespace
}  // namespace qv::danmaku
