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
    // Carries only the two danmaku addresses. A test that needs a signed-in user fills in `auth`
    // on the returned copy.
    config::State config() const {
        config::State s;
        s.danmakuGet = danmakuGet;
        s.danmakuAdd = danmakuAdd;
        return s;
    }
    // The same limit goes to the transport and to the service, so a test that shortens it shortens
    // both.
    Service service(apiclient::Millis timeout = apiclient::Millis(20000)) const {
        ServiceOptions o;
        apiclient::TransportOptions t;
        t.totalTimeout = timeout;
        o.transport = apiclient::makeSystemTransport(t, apiclient::systemClock());
        o.clock = apiclient::systemClock();
        o.userAgent = kUserAgent;
        o.timeout = timeout;
        return Service(std::move(o));
    }
};

// Pins the wire format of a list request: the path ends in video id, dot, episode.
TEST(DanmakuLive, ListOfTheFixtureEpisode) {
    World w;
    EXPECT_EQ(w.service().danmakuList(w.config(), 101, 1),
              R"({"items":[{"color":"#FFFFFF","mode":0,"text":"前方高能","time":1.5},)"
              R"({"color":"#ff0000","mode":1,"text":"顶部弹幕","time":3},)"
              R"({"color":"#00ff00","mode":2,"text":"底部弹幕","time":4.5}]})");
    Json log = w.stats()["log"];
    // The assertion also guards the index below; a single entry shows that the list took one
    // request and no retry.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["method"], "GET");
    EXPECT_EQ(log[0]["path"], "/danmaku/101.1");
    EXPECT_EQ(log[0]["headers"]["User-Agent"], kUserAgent);
    EXPECT_EQ(log[0]["headers"]["Accept"], "application/json");
    // The danmaku server is addressed without the account's token or device id.
    EXPECT_FALSE(log[0]["headers"].contains("Authorization"));
    EXPECT_FALSE(log[0]["headers"].contains("X-Device-Id"));
}

TEST(DanmakuLive, SentCommentIsStoredAndListed) {
    World w;
    config::State s = w.config();
    // A token is set here on purpose: only then does the missing Authorization header checked
    // below prove that it is held back.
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
    // The user's id and name travel in the body, the token does not. Braces in the text go out
    // unchanged, since escaping them is a matter for the subtitle script alone.
    EXPECT_EQ(entry["body"], R"({"color":"#00ff00","content":"你好 {hi}","episode":3,"time":42,)"
                             R"("type":0,"user_id":1001,"username":"测试员","video_id":812})");
    EXPECT_EQ(entry["headers"]["Content-Type"], "application/json");
    EXPECT_FALSE(entry["headers"].contains("Authorization"));

    // Reads the comment back through a new Service, so the answer must come from the server and
    // not from anything the sender kept. What went out as `content` returns as `text`.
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
    // 17000000 bytes lie just above the limit of 16 MiB, which is 16777216. Each message must be
    // the same for the list and for the send.
    const Case cases[] = {
        {"an HTML page", R"({"reply":{"status":200,"raw":true,"server":"danmaku"}})",
         "弹幕服务返回异常", 20000},
        {"over 16 MiB", R"({"oversize":{"server":"danmaku","bytes":17000000}})", "弹幕服务返回异常",
         20000},
        {"a relative redirect is not followed",
         R"({"redirect":{"status":302,"location":"/danmaku/101.1","server":"danmaku"}})",
         "弹幕服务重定向地址无效", 20000},
        // The server holds its answer until the switches change, so the
        // time-out wins whatever the machine's load.
        {"no answer in time", R"({"delay":{"hold":true,"server":"danmaku"}})",
         "网络超时，请检查网络", 1000},
        {"server down", R"({"down":["danmaku"]})", "服务器拒绝连接", 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world per case, so that switches and log entries of one failure do not reach the
        // next.
        World w;
        w.switches(Json::parse(c.switches));
        Service s = w.service(apiclient::Millis(c.timeoutMs));
        // Failures come back as JSON, not as exceptions: the list has an `error` next to an empty
        // `items`, and the send has code -1 with the same message in `msg`.
        Json list = Json::parse(s.danmakuList(w.config(), 101, 1));
        EXPECT_EQ(list.value("error", ""), c.want);
        EXPECT_EQ(list["items"], Json::array());
        Json sent = Json::parse(s.sendDanmaku(w.config(), 101, 1, "x", 0, "", 0));
        EXPECT_EQ(sent.value("code", 0), -1);
        EXPECT_EQ(sent.value("msg", ""), c.want);
        w.switches(Json::parse(R"({"delay":null})"));  // lets a held request go
    }
}

TEST(DanmakuLive, RelativeRedirectTargetIsNeverAsked) {
    World w;
    // The target is a fixture episode with another path than the one asked for, so a client that
    // followed it would leave a second, different entry in the log.
    w.switches(Json::parse(R"({"redirect":{"status":302,"location":"/danmaku/101.1",)"
                           R"("server":"danmaku","times":1}})"));
    w.service().danmakuList(w.config(), 7, 7);
    Json log = w.stats()["log"];
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["path"], "/danmaku/7.7");
}

// The danmaku server moved: the list follows a 301 to the new address.
TEST(DanmakuLive, ListFollowsAPermanentRedirect) {
    World w;
    const std::string there = w.danmakuGet + "/101.1";
    // The redirect is bound to the path of episode 7.7. The target 101.1 is therefore answered
    // normally, and its three fixture comments prove that the second hop was read.
    w.switches(
        Json{{"redirect", {{"status", 301}, {"location", there}, {"path", "/danmaku/7.7"}}}});
    Json list = Json::parse(w.service().danmakuList(w.config(), 7, 7));
    EXPECT_EQ(list["items"].size(), 3u) << list.dump();
    Json log = w.stats()["log"];
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1]["method"], "GET");
    EXPECT_EQ(log[1]["path"], "/danmaku/101.1");
    EXPECT_FALSE(log[1]["headers"].contains("Authorization"));
}

// What a send carries on the second hop, as the danmaku server saw it.
TEST(DanmakuLive, SendRedirects) {
    struct Case {
        int status;
        const char* wantMethod;
        bool wantBody;
    };
    // After 302 and 303 the client switches to GET and drops the body, so nothing is stored. 307
    // and 308 demand the same method and body again, and the comment arrives.
    const Case cases[] = {
        {302, "GET", false}, {303, "GET", false}, {307, "POST", true}, {308, "POST", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        World w;
        // The target is the send address itself. `times` 1 lets the second request through to a
        // real answer, where an unlimited redirect would loop.
        w.switches(
            Json{{"redirect", {{"status", c.status}, {"location", w.danmakuAdd}, {"times", 1}}}});
        std::string reply = w.service().sendDanmaku(w.config(), 812, 3, "跳转", 7, "", 0);
        Json log = w.stats()["log"];
        ASSERT_EQ(log.size(), 2u) << reply;
        EXPECT_EQ(log[1]["method"], c.wantMethod);
        EXPECT_EQ(log[1]["path"], "/danmaku/send");
        // The log may hold something other than a string when no body came, and get<std::string>()
        // would throw on that.
        const std::string body =
            log[1]["body"].is_string() ? log[1]["body"].get<std::string>() : "";
        EXPECT_EQ(!body.empty(), c.wantBody) << log[1].dump();
        if (c.wantBody) {
            EXPECT_EQ(log[1]["body"], log[0]["body"]);
            EXPECT_EQ(log[1]["headers"]["Content-Type"], "application/json");
            EXPECT_EQ(Json::parse(reply).value("msg", ""), "发送成功");
            // State is keyed by video and episode. Exactly one entry shows that the redirected
            // first request did not store a copy of its own.
            EXPECT_EQ(w.state()["danmaku"]["812.3"].size(), 1u);
        } else {
            // Content-Type describes a body, so it has to go when the body does.
            EXPECT_FALSE(log[1]["headers"].contains("Content-Type"));
            EXPECT_FALSE(w.state()["danmaku"].contains("812.3"));
        }
        // Identity headers must stay away from the second hop as well, whichever status led there.
        for (const char* h : {"Authorization", "X-Device-Id", "X-User-Id", "Cookie"}) {
            EXPECT_FALSE(log[1]["headers"].contains(h)) << h;
        }
    }
}

TEST(DanmakuLive, RedirectLoopEndsAfterFiveHops) {
    World w;
    // No `times` here, so the redirect also answers its own target and never ends by itself.
    w.switches(Json{{"redirect", {{"status", 302}, {"location", w.danmakuGet + "/101.1"}}}});
    Json list = Json::parse(w.service().danmakuList(w.config(), 101, 1));
    EXPECT_EQ(list.value("error", ""), "弹幕服务重定向次数过多");
    // The first request plus five followed redirects make six; the sixth answer is again a
    // redirect and ends in the error.
    EXPECT_EQ(w.stats()["log"].size(), 6u);
}

// The status alone does not make a failure. As long as the body is JSON, the list comes back empty
// without an `error`, and the send hands on the server's code 500 where Failures expects -1.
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
