// The danmaku client over a recording transport: the requests it puts on the
// wire, what it makes of replies and failures, and the subtitle files.
#include "internal/danmaku/service.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "internal/apiclient/pipeline.h"
#include "internal/danmaku/ass.h"
#include "internal/danmaku/items.h"
#include "internal/danmaku/script_file.h"

namespace qv::danmaku {
namespace {

using apiclient::Error;
using apiclient::HttpRequest;
using apiclient::HttpResponse;

// Time stands still at t, so a request's deadline minus t is exactly the time allowed for it, with
// no tolerance needed in the checks.
class FixedClock : public apiclient::Clock {
  public:
    apiclient::MonoTime now() override { return t; }
    int64_t unixSeconds() override { return 1700000000; }
    // Reports success at once without waiting or moving t.
    bool sleepUntil(apiclient::MonoTime, apiclient::MonoTime) override { return true; }
    apiclient::MonoTime t = apiclient::MonoTime(std::chrono::hours(100));
};

// Records each request and answers with the scripted reply or error.
class RecordingTransport : public apiclient::HttpTransport {
  public:
    // The request is stored before the error is looked at, so failed sends are recorded too. A set
    // error wins over the queue, and the queue wins over the standing reply, which is never used
    // up.
    Error send(const HttpRequest& req, HttpResponse& out) override {
        requests.push_back(req);
        if (error) return error;
        if (!queued.empty()) {
            out = queued.front();
            queued.erase(queued.begin());
        } else {
            out = reply;
        }
        return Error::none();
    }
    std::vector<HttpRequest> requests;
    std::vector<HttpResponse> queued;  // answered first, in order
    HttpResponse reply{200, {}, R"({"code":0,"data":[]})"};
    Error error;
};

// Service and test share the transport and clock through shared_ptr, so a test can change the
// reply or read the requests after service() has returned.
struct Rig {
    std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
    int64_t nanos = 1700000000123456789;

    Service service() {
        ServiceOptions o;
        o.transport = transport;
        o.clock = clock;
        o.userAgent = "Lumavo PC App/1.0.6 (windows; amd64)";
        // The lambda reads nanos through this at call time: a later change to the field is seen,
        // and the rig must outlive the service made from it.
        o.unixNanos = [this] { return nanos; };
        return Service(std::move(o));
    }
    void replyWith(int status, std::string body) {
        // The whole reply is replaced, which also clears headers and the truncated flag. Tests
        // that need either set it after this call.
        transport->reply = {status, {}, std::move(body)};
    }
};

// The login fields stay at their defaults, which makes this the state of a guest; loggedIn adds an
// account on top.
config::State stateWith(std::string get, std::string add = "") {
    config::State s;
    s.danmakuGet = std::move(get);
    s.danmakuAdd = std::move(add);
    return s;
}

config::State loggedIn(config::State s) {
    s.auth.token = "qv-test-token-1001";
    s.auth.userId = 1001;
    s.auth.username = "tester";
    s.auth.nickname = "Nick";
    return s;
}

#ifdef _WIN32
const char* const kSep = "\\";
#else
const char* const kSep = "/";
#endif

// Binary mode keeps line ends as they are on disk, so the text can be compared byte for byte on
// Windows as well.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Throws if the text is not JSON, the key is missing or its value is not a string, which fails the
// calling test.
std::string jsonMember(const std::string& json, const std::string& key) {
    auto j = apiclient::Json::parse(json);
    return j.at(key).get<std::string>();
}

// ---- the list --------------------------------------------------------------

TEST(DanmakuService, ListRequestOnTheWire) {
    Rig rig;
    rig.replyWith(200, R"({"code":0,"data":[{"text":"hi","time":1.5,"mode":1,"color":16711680}]})");
    // All three trailing slashes are dropped before the video and episode are joined on: 812 and 3
    // give "/812.3".
    std::string got = rig.service().danmakuList(stateWith("http://127.0.0.1:9/api/dm///"), 812, 3);
    // The numeric colour 16711680 is 0xFF0000, hence "#ff0000". The output is compared as text, so
    // the alphabetical order of the keys matters too.
    EXPECT_EQ(got, R"({"items":[{"color":"#ff0000","mode":1,"text":"hi","time":1.5}]})");
    ASSERT_EQ(rig.transport->requests.size(), 1u);
    const HttpRequest& r = rig.transport->requests[0];
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.url, "http://127.0.0.1:9/api/dm/812.3");
    EXPECT_EQ(r.headers,
              (apiclient::Headers{{"Accept", "application/json"},
                                  {"User-Agent", "Lumavo PC App/1.0.6 (windows; amd64)"}}));
    EXPECT_EQ(r.body, "");
    EXPECT_EQ(r.deadline - rig.clock->t, std::chrono::seconds(20));
    // 16u << 20 is 16777216 bytes, or 16 MiB.
    EXPECT_EQ(r.maxBody, 16u << 20);
}

TEST(DanmakuService, AddressesThatAreNotUsed) {
    struct Case {
        const char* name;
        std::string address;
        // The list and the subtitle file both read danmakuGet and share one message, while sending
        // reads danmakuAdd and has its own.
        const char* wantList;  // also the subtitle file's error
        const char* wantSend;
    };
    const char* const kNone = "弹幕地址未配置";
    const char* const kNoneSend = "弹幕发送地址未配置";
    const char* const kBad = "弹幕地址无效";
    const char* const kBadSend = "弹幕发送地址无效";
    // Only an empty address counts as not configured. One made of blanks, or with blanks around
    // it, is invalid rather than trimmed.
    const Case cases[] = {
        {"empty", "", kNone, kNoneSend},
        {"blank", "  ", kBad, kBadSend},
        {"surrounded by blanks", " https://dm.test/dm ", kBad, kBadSend},
        {"ftp", "ftp://dm.test/dm", kBad, kBadSend},
        {"no host", "https:///dm", kBad, kBadSend},
        {"only slashes after the scheme", "https://", kBad, kBadSend},
        {"not an address", "dm.test/dm", kBad, kBadSend},
        {"relative", "/dm", kBad, kBadSend},
        {"port not a number", "https://dm.test:x/dm", kBad, kBadSend},
        {"invalid escape", "https://dm.test/%zz", kBad, kBadSend},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        Service s = rig.service();
        EXPECT_EQ(jsonMember(s.danmakuList(stateWith(c.address), 1, 1), "error"), c.wantList);
        EXPECT_EQ(s.sendDanmaku(stateWith("", c.address), 1, 1, "x", 0, "", 0),
                  std::string(R"({"code":-1,"msg":")") + c.wantSend + "\"}");
        EXPECT_EQ(jsonMember(s.danmakuASS(stateWith(c.address), 1, 1, 0, 0, 0), "error"),
                  c.wantList);
        // All three calls give up before the transport is reached.
        EXPECT_TRUE(rig.transport->requests.empty());
    }
}

TEST(DanmakuService, AddressesAreUsedAsStored) {
    struct Case {
        const char* name;
        std::string get;
        std::string wantGet;
        std::string add;  // sent to as it is
    };
    // Accepted addresses are not normalised: capitals, user information and escapes stay as typed.
    // The list number goes at the very end of the text, even behind a query, so "?x=1" becomes
    // "?x=1/5.1". A send address is not touched at all, and its trailing slash stays.
    const Case cases[] = {
        {"https", "https://dm.test/dm/", "https://dm.test/dm/5.1", "https://dm.test/add/"},
        {"scheme in capitals", "HTTPS://DM.test/dm", "HTTPS://DM.test/dm/5.1", "HTTP://DM.test/a"},
        {"http", "http://dm.test/dm", "http://dm.test/dm/5.1", "http://dm.test/add"},
        {"with a query", "https://dm.test/dm?x=1", "https://dm.test/dm?x=1/5.1",
         "https://dm.test/add?k=%E4%B8%AD"},
        {"user information", "https://u:p@dm.test/dm", "https://u:p@dm.test/dm/5.1",
         "https://u@dm.test/add#f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        Service s = rig.service();
        s.danmakuList(stateWith(c.get), 5, 1);
        s.sendDanmaku(stateWith("", c.add), 5, 1, "x", 0, "", 0);
        // The list call is the first request and the send the second; the rig's default reply is
        // enough here because the results are not looked at.
        ASSERT_EQ(rig.transport->requests.size(), 2u);
        EXPECT_EQ(rig.transport->requests[0].url, c.wantGet);
        EXPECT_EQ(rig.transport->requests[1].url, c.add);
    }
}

// Each hop of a redirect as the transport saw it: method, address, body and
// whether a Content-Type went along.
struct Hop {
    std::string method;
    std::string url;
    std::string body;
    bool contentType;
    // The defaulted comparison lets whole vectors of hops be compared in one expectation.
    bool operator==(const Hop&) const = default;
};

// Reduces the recorded requests to what a redirect may change, keeping their order. Header values
// are left out here, and the redirect test checks the header names separately.
std::vector<Hop> hopsOf(const std::vector<HttpRequest>& requests) {
    std::vector<Hop> out;
    for (const HttpRequest& r : requests) {
        bool ct = false;
        for (const auto& h : r.headers) ct = ct || h.first == "Content-Type";
        out.push_back({r.method, r.url, r.body, ct});
    }
    return out;
}

HttpResponse moved(int status, std::string location) {
    HttpResponse r{status, {}, "<html>moved</html>"};
    // An empty location leaves the header out entirely, which is different from sending it with an
    // empty value.
    if (!location.empty()) r.headers.emplace_back("Location", std::move(location));
    return r;
}

TEST(DanmakuService, RedirectsOfASend) {
    const std::string add = "http://127.0.0.1:9/send";
    const std::string there = "https://dm2.test/send";
    // A guest's send with an empty colour: the user id is 0, the guest name is filled in and the
    // colour becomes "#FFFFFF". A hop that repeats the POST must carry exactly this text again.
    const std::string body = R"({"color":"#FFFFFF","content":"x","episode":1,"time":0,)"
                             R"("type":0,"user_id":0,"username":"游客","video_id":1})";
    struct Case {
        const char* name;
        std::vector<HttpResponse> replies;
        std::string wantReply;
        std::vector<Hop> wantHops;
    };
    const std::string accepted = R"({"code":0,"msg":"发送成功"})";
    // 301, 302 and 303 turn the POST into a GET and drop both body and Content-Type, while 307 and
    // 308 repeat it whole. In the two-hop case the 307 keeps the POST and the following 302 turns
    // it into a GET. A refused target costs no second request. A 302 without Location and a 304
    // are not followed, so their HTML body is judged as the reply and fails as JSON.
    const Case cases[] = {
        {"301 becomes a GET without a body",
         {moved(301, there)},
         accepted,
         {{"POST", add, body, true}, {"GET", there, "", false}}},
        {"302 becomes a GET without a body",
         {moved(302, there)},
         accepted,
         {{"POST", add, body, true}, {"GET", there, "", false}}},
        {"303 becomes a GET without a body",
         {moved(303, there)},
         accepted,
         {{"POST", add, body, true}, {"GET", there, "", false}}},
        {"307 repeats the POST",
         {moved(307, there)},
         accepted,
         {{"POST", add, body, true}, {"POST", there, body, true}}},
        {"308 repeats the POST",
         {moved(308, there)},
         accepted,
         {{"POST", add, body, true}, {"POST", there, body, true}}},
        {"two hops",
         {moved(307, there), moved(302, "http://dm3.test/x")},
         accepted,
         {{"POST", add, body, true},
          {"POST", there, body, true},
          {"GET", "http://dm3.test/x", "", false}}},
        {"a relative target is refused",
         {moved(302, "/send2")},
         R"({"code":-1,"msg":"弹幕服务重定向地址无效"})",
         {{"POST", add, body, true}}},
        {"a target with user information is refused",
         {moved(307, "https://u:p@dm2.test/")},
         R"({"code":-1,"msg":"弹幕服务重定向地址无效"})",
         {{"POST", add, body, true}}},
        {"another scheme is refused",
         {moved(302, "ftp://dm2.test/")},
         R"({"code":-1,"msg":"弹幕服务重定向地址无效"})",
         {{"POST", add, body, true}}},
        {"a 302 without a Location is the reply",
         {moved(302, "")},
         R"({"code":-1,"msg":"弹幕服务返回异常"})",
         {{"POST", add, body, true}}},
        {"a 304 is the reply",
         {moved(304, there)},
         R"({"code":-1,"msg":"弹幕服务返回异常"})",
         {{"POST", add, body, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.replyWith(200, accepted);
        // The redirects are answered first and then the accepting reply set above. Where a
        // redirect is refused, that reply stays unused and the single recorded hop shows it.
        rig.transport->queued = c.replies;
        EXPECT_EQ(rig.service().sendDanmaku(stateWith("", add), 1, 1, "x", 0, "", 0), c.wantReply);
        EXPECT_EQ(hopsOf(rig.transport->requests), c.wantHops);
        for (const HttpRequest& r : rig.transport->requests) {
            // One deadline over all hops, and nothing added on the way.
            EXPECT_EQ(r.deadline - rig.clock->t, std::chrono::seconds(20));
            for (const auto& h : r.headers) {
                EXPECT_TRUE(h.first == "Accept" || h.first == "User-Agent" ||
                            h.first == "Content-Type")
                    << h.first;
            }
        }
    }
}

TEST(DanmakuService, RedirectsOfAListStopAfterFiveHops) {
    Rig rig;
    // Five redirects are the most that are followed: one first request plus five hops makes six
    // requests, and the sixth gets the list.
    for (int i = 0; i < 5; ++i) rig.transport->queued.push_back(moved(302, "https://dm.test/a"));
    rig.replyWith(200, R"([{"text":"hi"}])");
    EXPECT_EQ(rig.service().danmakuList(stateWith("https://dm.test/dm"), 1, 1),
              R"({"items":[{"color":"#ffffff","mode":0,"text":"hi","time":0}]})");
    EXPECT_EQ(rig.transport->requests.size(), 6u);

    Rig loop;
    loop.replyWith(301, "");
    // Set after replyWith, which clears the headers. With nothing queued, every request gets this
    // redirect, so the sixth reply asks for a sixth hop and the call ends with an error instead of
    // a seventh request.
    loop.transport->reply.headers = {{"Location", "https://dm.test/loop"}};
    EXPECT_EQ(loop.service().danmakuList(stateWith("https://dm.test/dm"), 1, 1),
              R"({"error":"弹幕服务重定向次数过多","items":[]})");
    EXPECT_EQ(loop.transport->requests.size(), 6u);
    EXPECT_EQ(loop.transport->requests.back().method, "GET");
}

TEST(DanmakuService, TransportFailures) {
    struct Case {
        const char* name;
        Error error;
        const char* want;
    };
    // The kind of failure is recognised from the error's text: two wordings of a time-out lead to
    // the same message, and a text that matches none of the known kinds is passed on unchanged.
    const Case cases[] = {
        {"deadline", Error::network("Get \"x\": context deadline exceeded"),
         "网络超时，请检查网络"},
        {"library time-out", Error::network("Timeout was reached"), "网络超时，请检查网络"},
        {"name", Error::network("dial tcp: lookup dm.test: no such host"), "无法解析服务器地址"},
        {"refused", Error::network("dial tcp 127.0.0.1:9: connect: connection refused"),
         "服务器拒绝连接"},
        {"other", Error::network("tls: handshake failure"), "tls: handshake failure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.transport->error = c.error;
        Service s = rig.service();
        // Both calls translate the failure alike but report it under different keys, "error" for
        // the list and "msg" for a send.
        EXPECT_EQ(jsonMember(s.danmakuList(stateWith("http://127.0.0.1:9/dm"), 1, 1), "error"),
                  c.want);
        EXPECT_EQ(
            jsonMember(s.sendDanmaku(stateWith("", "http://127.0.0.1:9/send"), 1, 1, "x", 0, "", 0),
                       "msg"),
            c.want);
    }
}

TEST(DanmakuService, Replies) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::string wantList;
    };
    const std::string bad = R"({"error":"弹幕服务返回异常","items":[]})";
    // The body decides, not the status: a 500 with a usable list is a list, and a 200 with HTML is
    // an error. Valid JSON without comments gives an empty list and no error. A truncated body is
    // refused even if the part received would parse, as what was lost cannot be known.
    const Case cases[] = {
        {"an error status with a JSON body is a reply", 500, R"([{"text":"x"}])",
         R"({"items":[{"color":"#ffffff","mode":0,"text":"x","time":0}]})"},
        {"a redirect without a Location is a reply", 302, "<html>moved</html>", bad},
        {"an HTML page", 200, "<html>oops</html>", bad},
        {"an empty body", 200, "", bad},
        {"a body cut at the size limit", 200, R"({"data":[{"text":"x"})", bad},
        {"a body over the size limit that would parse", -200, R"([{"text":"x"}]    )", bad},
        {"nothing usable", 200, R"({"code":0})", R"({"items":[]})"},
        {"invalid UTF-8 in a comment", 200, "[{\"text\":\"\xC3\"}]",
         "{\"items\":[{\"color\":\"#ffffff\",\"mode\":0,\"text\":\"\xEF\xBF\xBD\",\"time\":0}]}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.replyWith(std::abs(c.status), c.body);
        // Must follow replyWith, which would reset the flag. So -200 stands for status 200 with a
        // cut body.
        rig.transport->reply.truncated = c.status < 0;  // a negative status marks a cut body
        EXPECT_EQ(rig.service().danmakuList(stateWith("http://127.0.0.1:9/dm"), 1, 1), c.wantList);
    }
}

// ---- sending ---------------------------------------------------------------

TEST(DanmakuService, SendBodies) {
    struct Case {
        const char* name;
        config::State state;
        std::string content;
        std::string color;
        std::string wantBody;
    };
    const std::string add = "http://127.0.0.1:9/dm/send/";
    config::State noToken = loggedIn(stateWith("", add));
    // The account fields stay filled in, so this case shows that the token alone decides about the
    // login: user 1001 is still sent as user 0 with the guest name.
    noToken.auth.token = "  ";
    config::State noNickname = loggedIn(stateWith("", add));
    noNickname.auth.nickname = " ";
    config::State noNames = loggedIn(stateWith("", add));
    // With a valid token but no names, the user id 1001 is kept and just the name falls back to
    // the guest's.
    noNames.auth.nickname = "";
    noNames.auth.username = "";
    // The name is taken from the nickname, then the user name, then the guest name, with blanks
    // counting as missing. The comment goes out untrimmed, "  hi  " included. An empty or blank
    // colour becomes "#FFFFFF", while "#fff" is sent as given. The byte FF is no valid UTF-8 and
    // turns into U+FFFD in the body.
    const Case cases[] = {
        {"logged in", loggedIn(stateWith("", add)), "  hi  ", "#00ff00",
         R"({"color":"#00ff00","content":"  hi  ","episode":3,"time":12,"type":0,)"
         R"("user_id":1001,"username":"Nick","video_id":812})"},
        {"guest", stateWith("", add), "hi", "",
         R"({"color":"#FFFFFF","content":"hi","episode":3,)"
         R"("time":12,"type":0,"user_id":0,"username":"游客","video_id":812})"},
        {"a blank token is no login", noToken, "hi", " ",
         R"({"color":"#FFFFFF","content":"hi","episode":3,"time":12,"type":0,)"
         R"("user_id":0,"username":"游客","video_id":812})"},
        {"user name when the nickname is blank", noNickname, "hi", "#fff",
         R"({"color":"#fff","content":"hi","episode":3,"time":12,"type":0,)"
         R"("user_id":1001,"username":"tester","video_id":812})"},
        {"guest name when both are empty", noNames, "hi", "#fff",
         R"({"color":"#fff","content":"hi","episode":3,"time":12,"type":0,)"
         R"("user_id":1001,"username":"游客","video_id":812})"},
        {"quotes and invalid UTF-8 in the comment", stateWith("", add), "say \"a\"\xFF", "",
         "{\"color\":\"#FFFFFF\",\"content\":\"say \\\"a\\\"\xEF\xBF\xBD\",\"episode\":3,"
         "\"time\":12,\"type\":0,\"user_id\":0,\"username\":\"游客\",\"video_id\":812}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.replyWith(200, R"({"code":0,"msg":"发送成功"})");
        EXPECT_EQ(rig.service().sendDanmaku(c.state, 812, 3, c.content, 12, c.color, 0),
                  R"({"code":0,"msg":"发送成功"})");
        ASSERT_EQ(rig.transport->requests.size(), 1u);
        const HttpRequest& r = rig.transport->requests[0];
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.url, add);
        EXPECT_EQ(r.body, c.wantBody);
        // Headers are compared as an ordered list, so a POST must add Content-Type after the two
        // that a list request also carries.
        EXPECT_EQ(r.headers,
                  (apiclient::Headers{{"Accept", "application/json"},
                                      {"User-Agent", "Lumavo PC App/1.0.6 (windows; amd64)"},
                                      {"Content-Type", "application/json"}}));
    }
}

TEST(DanmakuService, SendReplies) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::string want;
    };
    // A JSON reply reaches the caller byte for byte, spaces and line breaks included, whatever its
    // status. Anything that is not JSON is replaced by a reply with code -1.
    const Case cases[] = {
        {"passed on unchanged", 200, "{ \"code\" : 200,\n  \"msg\": \"ok\" }\n",
         "{ \"code\" : 200,\n  \"msg\": \"ok\" }\n"},
        {"a refusal is a reply too", 400, R"({"code":400,"msg":"弹幕内容不能为空"})",
         R"({"code":400,"msg":"弹幕内容不能为空"})"},
        {"not JSON", 502, "Bad Gateway", R"({"code":-1,"msg":"弹幕服务返回异常"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.replyWith(c.status, c.body);
        EXPECT_EQ(rig.service().sendDanmaku(stateWith("", "http://127.0.0.1:9/send"), 1, 1, "x", 0,
                                            "", 0),
                  c.want);
    }
}

// ---- the subtitle file -----------------------------------------------------

class DanmakuScriptFile : public testing::Test {
  protected:
    void TearDown() override {
        // Runs after a failed assertion too, so the files noted by pathOf do not pile up in the
        // real temp folder, which these tests use.
        for (const std::string& p : written) std::remove(p.c_str());
    }
    // Takes the path from a result and notes it for removal. Each result that may have written a
    // file should pass through here; an empty path means no file and is not noted.
    std::string pathOf(const std::string& result) {
        std::string p = jsonMember(result, "path");
        if (!p.empty()) written.push_back(p);
        return p;
    }
    std::vector<std::string> written;
};

TEST_F(DanmakuScriptFile, WritesTheScript) {
    Rig rig;
    const std::string reply =
        R"({"code":0,"data":[{"text":"b","time":2,"mode":1},{"text":"a","time":1,"mode":1}]})";
    rig.replyWith(200, reply);
    std::string result =
        rig.service().danmakuASS(stateWith("http://127.0.0.1:9/dm"), 812, 3, 0, 1280, 720);
    std::string path = pathOf(result);
    // The path is put through jsonString because Windows separators have to be escaped in JSON.
    EXPECT_EQ(result, "{\"count\":2,\"path\":" + jsonString(path) + "}");
    EXPECT_EQ(path, scriptFolder() + kSep + "dm-1700000000123456789.ass");
    ASSERT_EQ(rig.transport->requests.size(), 1u);
    EXPECT_EQ(rig.transport->requests[0].url, "http://127.0.0.1:9/dm/812.3");

    // The expected script comes from the same builder, so this checks what the service passes to
    // it, not the layout itself. The size 1280 x 720 keeps the default width of 1920, and the
    // height follows as 1920 * 720 / 1280 = 1080.
    LayoutOptions o = DefaultOptions();
    o.playResY = 1080;
    EXPECT_EQ(readFile(path), BuildASS(parseDanmakuItems(reply), o));
}

TEST_F(DanmakuScriptFile, OptionsFromTheCall) {
    struct Case {
        const char* name;
        int opacity, width, height;
        std::string wantRes;
        std::string wantStyle;
    };
    // Opacity becomes an alpha byte that counts the other way: 100 gives 00, 80 gives 20% of 255 =
    // 51 = 0x33, and 50 gives 127.5, rounded up to 0x80. Both 0 and 150 end up like 80. The width
    // stays 1920 and the height follows the window: 1920 * 1080 / 2560 = 810. A window of 100000 x
    // 1 would give about 0.02 lines, so the height falls back to 1080, as it does when no height
    // is given.
    const Case cases[] = {
        {"defaults", 0, 0, 0, "PlayResX: 1920\nPlayResY: 1080\n", "&H33FFFFFF"},
        {"opacity 150 repaired", 150, 0, 0, "PlayResY: 1080\n", "&H33FFFFFF"},
        {"opacity 50", 50, 0, 0, "PlayResY: 1080\n", "&H80FFFFFF"},
        {"1280 x 720", 100, 1280, 720, "PlayResX: 1920\nPlayResY: 1080\n", "&H00FFFFFF"},
        {"2560 x 1080", 80, 2560, 1080, "PlayResX: 1920\nPlayResY: 810\n", "&H33FFFFFF"},
        {"no height", 80, 1280, 0, "PlayResY: 1080\n", "&H33FFFFFF"},
        {"very wide: repaired", 80, 100000, 1, "PlayResX: 1920\nPlayResY: 1080\n", "&H33FFFFFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.replyWith(200, R"([{"text":"a"}])");
        std::string path = pathOf(rig.service().danmakuASS(stateWith("http://127.0.0.1:9/dm"), 1, 1,
                                                           c.opacity, c.width, c.height));
        std::string script = readFile(path);
        EXPECT_NE(script.find(c.wantRes), std::string::npos);
        EXPECT_NE(script.find(c.wantStyle), std::string::npos);
    }
}

TEST_F(DanmakuScriptFile, CountIncludesCommentsWithoutALane) {
    Rig rig;
    std::string reply = "[";
    // Eleven comments without a time all start at 0 and compete for lanes at once. The comma goes
    // before each one but the first.
    for (int i = 0; i < 11; ++i) reply += std::string(i ? "," : "") + R"({"text":"t","mode":1})";
    rig.replyWith(200, reply + "]");
    std::string result =
        rig.service().danmakuASS(stateWith("http://127.0.0.1:9/dm"), 1, 1, 0, 0, 0);
    std::string script = readFile(pathOf(result));
    // The count covers the comments received, not those drawn: 11 are reported although 9 find a
    // lane and get a Dialogue line.
    EXPECT_EQ(apiclient::Json::parse(result).at("count"), 11);
    std::size_t lines = 0;
    // Stepping p one past the match makes the next search start behind it; without that the loop
    // would find the same line for ever.
    for (std::size_t p = 0; (p = script.find("Dialogue: ", p)) != std::string::npos; ++p) ++lines;
    EXPECT_EQ(lines, 9u);
}

TEST_F(DanmakuScriptFile, TwoCallsInOneClockTickGetTwoFiles) {
    Rig rig;
    rig.replyWith(200, R"([{"text":"a"}])");
    // One service with a frozen nanosecond clock, so both calls ask for the same file number. The
    // second finds it taken and gets the next, ...789 and then ...790.
    Service s = rig.service();
    std::string first = pathOf(s.danmakuASS(stateWith("http://127.0.0.1:9/dm"), 1, 1, 0, 0, 0));
    rig.replyWith(200, R"([{"text":"b"}])");
    std::string second = pathOf(s.danmakuASS(stateWith("http://127.0.0.1:9/dm"), 1, 2, 0, 0, 0));
    EXPECT_NE(first, second);
    EXPECT_EQ(first, scriptFolder() + kSep + "dm-1700000000123456789.ass");
    EXPECT_EQ(second, scriptFolder() + kSep + "dm-1700000000123456790.ass");
    // The comment's text follows the closing brace of its override block, so "}a" at the line's
    // end shows that the second call did not overwrite the first file.
    EXPECT_NE(readFile(first).find("}a\n"), std::string::npos);
    EXPECT_NE(readFile(second).find("}b\n"), std::string::npos);
}

TEST_F(DanmakuScriptFile, NothingToShowWritesNoFile) {
    Rig rig;
    // A number that no other test here uses, so that a leftover file cannot make the check below
    // fail.
    rig.nanos = 1700000000999999999;
    rig.replyWith(200, R"({"code":0,"data":[{"text":"  "}]})");
    // A comment of blanks is dropped, leaving nothing to show. That is a success with an empty
    // path and no error; the text is compared whole, so "path" has to come before "count".
    EXPECT_EQ(rig.service().danmakuASS(stateWith("http://127.0.0.1:9/dm"), 1, 1, 0, 0, 0),
              R"({"path":"","count":0})");
    std::ifstream in(scriptFolder() + kSep + "dm-1700000000999999999.ass");
    EXPECT_FALSE(in.good());
}

TEST_F(DanmakuScriptFile, FetchErrorsComeBackAsText) {
    Rig rig;
    rig.replyWith(200, "<html>");
    // A failure carries an error as well as a zero count and an empty path, so a caller can read
    // the same two fields in every case.
    EXPECT_EQ(rig.service().danmakuASS(stateWith("http://127.0.0.1:9/dm"), 1, 1, 0, 0, 0),
              R"({"count":0,"error":"弹幕服务返回异常","path":""})");
}

}  // namespace
}  // namespace qv::danmaku
