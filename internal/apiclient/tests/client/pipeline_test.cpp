// The request pipeline as the service and the GUI see it: the request on the
// wire, the envelope handed back, retries, recovery and the re-send rules.
#include <gtest/gtest.h>

#include "internal/apiclient/tests/client/client_fixture.h"

namespace qv::apiclient::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The tests here script replies by address on an in-process service, make calls through the
// client, then compare the returned envelope text, the requests the service recorded and the waits
// the clock noted. Replies must be scripted before the call, since the call runs to its end within
// the test. A queued reply is used once and goes before a handler, which answers without limit; an
// address with neither gives a 404. Token, user id, service, clock and client come from the
// fixture, so a value set halfway through a test holds for the calls after it.
const std::string kMe = kApi + "/app/v1/users/me";
const std::string kMeOther = kOther + "/app/v1/users/me";
const std::string kUserEnvelope = R"({"code":200,"message":"ok","data":{"id":7}})";

class PipelineTest : public ClientTest {
  protected:
    void SetUp() override { make(kApi); }

    // Calls (other than the exchange) to base+path.
    std::vector<Call> callsTo(const std::string& basePath) {
        std::vector<Call> out;
        for (const auto& c : service->calls()) {
            // The service splits the query off the path before it records a call, so an address
            // sent with "?page=1" still matches here.
            if (c.base + c.path == basePath) out.push_back(c);
        }
        return out;
    }
    static std::string header(const Call& c, const std::string& name) {
        for (const auto& [k, v] : c.request.headers) {
            if (k == name) return v;
        }
        // A marker instead of an empty text keeps an absent header apart from one sent with an
        // empty value.
        return "<none>";
    }
};

TEST_F(PipelineTest, SealedGetTravelsAsPostWithTheMethodInAHeader) {
    service->queue(kMe, json(200, kUserEnvelope));
    // The method is given in small letters on purpose: X-Qv-Method must still come out as "GET"
    // below.
    std::string out = call("get", "users/me");
    // The scripted body has no http_status; the client appends it from the HTTP status of the
    // reply.
    EXPECT_EQ(out, R"({"code":200,"message":"ok","data":{"id":7},"http_status":200})");

    auto calls = service->calls();
    // The first call has no session yet, so the exchange comes before it. This must be an ASSERT,
    // because both entries are indexed below.
    ASSERT_EQ(calls.size(), 2u);
    const Call& ex = calls[0];
    EXPECT_EQ(ex.base + ex.path, kApi + "/app/v1/exchange");
    EXPECT_EQ(ex.method, "POST");
    EXPECT_EQ(header(ex, "Content-Type"), "application/json");
    Json body = Json::parse(ex.plaintext);
    std::vector<std::string> keys;
    for (auto it = body.begin(); it != body.end(); ++it) keys.push_back(it.key());
    // Comparing the whole key list also catches an added member, which a lookup by name would
    // miss.
    EXPECT_EQ(keys, (std::vector<std::string>{"client_public_key", "signature", "timestamp"}));

    const Call& me = calls[1];
    EXPECT_EQ(me.method, "POST");
    EXPECT_EQ(me.qvMethod, "GET");
    EXPECT_EQ(me.path, "/app/v1/users/me");
    EXPECT_EQ(me.query, "");
    // A sealed GET with neither query nor body still seals an empty JSON object rather than an
    // empty text.
    EXPECT_EQ(me.plaintext, "{}");
    EXPECT_EQ(me.sessionId, "sid-1");
    EXPECT_EQ(header(me, "Content-Type"), "application/octet-stream");
    // 32u << 20 is 33,554,432 bytes, the 32 MiB limit for a reply body.
    EXPECT_EQ(me.request.maxBody, 32u << 20);
}

TEST_F(PipelineTest, QueryTravelsInThePlaintextOrInTheAddress) {
    // Covers each way a query value can go: the number 1 becomes the text "1", true becomes
    // "true", and the empty text and null are dropped.
    const std::string q = R"({"page":1,"q":"","kind":null,"vip":true})";
    service->queue(kApi + "/app/v1/titles", json(200, kUserEnvelope));
    call("GET", "titles", q);
    auto titles = callsTo(kApi + "/app/v1/titles");
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0].plaintext, R"({"page":"1","vip":"true"})");
    EXPECT_EQ(titles[0].query, "");

    service->queue(kApi + "/app/v1/config", json(200, kUserEnvelope));
    call("GET", "config", q);
    auto config = callsTo(kApi + "/app/v1/config");
    ASSERT_EQ(config.size(), 1u);
    EXPECT_EQ(config[0].method, "GET");
    // The same filtered values as above, but in the address, since a plain GET has no sealed body
    // to carry them.
    EXPECT_EQ(config[0].query, "page=1&vip=true");
    EXPECT_EQ(config[0].sessionId, "");  // plain
    EXPECT_EQ(header(config[0], "Content-Type"), "<none>");

    service->queue(kApi + "/app/v1/comments", json(201, R"({"code":201,"message":"ok"})"));
    // The leading slash must not double up in the address. A POST keeps its query in the address
    // because the body belongs to the caller; there the blank becomes "+" and "&" becomes "%26",
    // so the value cannot be read as two parameters.
    call("POST", "/comments", R"({"q":"a b&c"})", R"({"text":"好"})");
    auto posted = callsTo(kApi + "/app/v1/comments");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].method, "POST");
    EXPECT_EQ(posted[0].qvMethod, "");
    EXPECT_EQ(posted[0].query, "q=a+b%26c");
    EXPECT_EQ(posted[0].plaintext, R"({"text":"好"})");
}

TEST_F(PipelineTest, CommonHeadersInCanonicalForm) {
    // A handler rather than a queue, because this address is called three times with the same
    // answer.
    service->on(kMe, [](const Call&) { return json(200, kUserEnvelope); });
    call("GET", "users/me");
    // Recorded calls pile up over the test, so back() picks the one just made.
    Headers anonymous = callsTo(kMe).back().request.headers;
    token = "  tok-1 ";
    userId = 42;
    call("GET", "users/me");
    Headers loggedIn = callsTo(kMe).back().request.headers;

    // The list is compared as a whole, so order counts as well as content; the two login headers
    // are therefore appended at the end, where the client puts them.
    Headers want = {
        {"Accept", "application/json"},
        {"X-Qv-Method", "GET"},
        {"Content-Type", "application/octet-stream"},
        {"User-Agent", "Lumavo PC App/1.0.6 (windows; amd64)"},
        {"X-Platform", "windows"},
        {"X-Device-Id", "0123456789abcdef0123456789abcdef"},
        {"X-Device-Name", "box (Windows amd64)"},
        {"X-App-Version", "1.0.6"},
    };
    EXPECT_EQ(anonymous, want);
    want.emplace_back("Authorization", "Bearer tok-1");
    want.emplace_back("X-User-Id", "42");
    EXPECT_EQ(loggedIn, want);

    token = " \t ";  // blank: no Authorization
    userId = -1;
    call("GET", "users/me");
    Headers blank = callsTo(kMe).back().request.headers;
    // Eight is the size of the anonymous list: a blank token and a negative user id must add no
    // header at all, not an empty one.
    EXPECT_EQ(blank.size(), 8u);
}

TEST_F(PipelineTest, ReplyStatusesBecomeEnvelopes) {
    // Should a case start a recovery, the entry refuses it, so the envelope still describes the
    // reply under test and not the answer of another domain.
    service->queue(kEntry + "/app/v1/config", fail(Error::network("connection refused")));
    // The tag's 6 bytes and 193 fillers make 199, which puts a three-byte character across the
    // cut. The expected message stops at 199 bytes, so no half character gets into the envelope.
    std::string longHtml = "<html>" + std::string(193, 'x') + "中文</html>";  // 中 spans 199..201
    struct Case {
        const char* name;
        Reply reply;
        std::string want;
    } cases[] = {
        {"204 without a body",
         [] {
             Reply r = json(204, "");
             // Without raw the service would seal the empty text, and the client would get a frame
             // instead of a reply with no body.
             r.raw = true;
             return r;
         }(),
         R"({"code":204,"message":"No Content","http_status":204})"},
        {"code 0 becomes the status", json(404, R"({"code":0,"message":"没有"})"),
         R"({"code":404,"message":"没有","http_status":404})"},
        {"a body http_status wins", json(200, R"({"code":200,"message":"ok","http_status":299})"),
         R"({"code":200,"message":"ok","http_status":299})"},
        {"all members pass through",
         json(200, R"({"code":201,"message":"m","data":null,"error":{"type":"auth_required",)"
                   R"("detail":"d"},"meta":{"total":3},"request_id":"r","timestamp":5})"),
         R"({"code":201,"message":"m","data":null,"error":{"type":"auth_required","detail":"d"},)"
         R"("meta":{"total":3},"request_id":"r","timestamp":5,"http_status":200})"},
        {"an HTML page",
         [&] {
             // The two leading blanks are missing from the expected message: the page is trimmed
             // before it is cut.
             Reply r = json(200, "  " + longHtml);
             r.raw = true;
             return r;
         }(),
         R"({"code":0,"message":"服务端返回非 JSON（HTTP 200）: )" + longHtml.substr(0, 199) +
             R"(","error":{"type":"network_error","detail":"服务端返回非 JSON（HTTP 200）: )" +
             longHtml.substr(0, 199) + R"("}})"},
        {"invalid UTF-8 in the reply is replaced",
         json(200, "{\"code\":200,\"message\":\"a\xff\"}"),
         "{\"code\":200,\"message\":\"a\xEF\xBF\xBD\",\"http_status\":200}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One reply per case means that each case must finish in one attempt; a second would find
        // the queue dry and get the service's 404.
        service->queue(kMe, c.reply);
        EXPECT_EQ(call("GET", "users/me"), c.want);
    }
}

TEST_F(PipelineTest, Unavailable503RetriesThenRecoversThenRetriesAgain) {
    // A handler keeps this domain busy for good, so only the move to the other domain can end the
    // call well.
    service->on(kMe, [](const Call&) { return json(503, R"({"code":503,"message":"服务繁忙"})"); });
    entryNames(kOther);
    // One more 503 after the recovery shows that the new domain gets its own series of attempts,
    // not a single try.
    service->queue(kMeOther, json(503, R"({"code":503,"message":"服务繁忙"})"));
    service->queue(kMeOther, json(200, kUserEnvelope));
    std::string out = call("GET", "users/me");
    EXPECT_EQ(out, R"({"code":200,"message":"ok","data":{"id":7},"http_status":200})");
    EXPECT_EQ(service->trail(),
              (std::vector<std::string>{kApi + "/app/v1/exchange", kMe, kMe, kMe,
                                        kEntry + "/app/v1/config", kOther + "/app/v1/exchange",
                                        kMeOther, kMeOther}));
    // The wait doubles from 500 to 1000 ms between the three attempts. None follows the third,
    // which leads straight to recovery, and the new domain starts again at 500.
    EXPECT_EQ(clock->waits(),
              (std::vector<Millis>{milliseconds(500), milliseconds(1000), milliseconds(500)}));
    // The domain found stays in use after the call, so later calls do not begin at the failing
    // one.
    EXPECT_EQ(client->domain(), kOther);
}

TEST_F(PipelineTest, Unavailable503WithoutRecoveryGivesTheServiceMessage) {
    // Both addresses answer without limit, so the counts at the end are set by the client's own
    // rules and not by a queue running dry.
    service->on(kMe, [](const Call&) { return json(503, R"({"code":503,"message":"服务繁忙"})"); });
    service->on(kEntry + "/app/v1/config",
                [](const Call&) { return fail(Error::network("connection refused")); });
    EXPECT_EQ(
        call("GET", "users/me"),
        R"({"code":0,"message":"服务繁忙","error":{"type":"network_error","detail":"服务繁忙"}})");
    // Within 30 s the failed recovery stands: three attempts, no entry request.
    clock->advance(seconds(5));
    call("GET", "users/me");
    EXPECT_EQ(callsTo(kMe).size(), 6u);
    EXPECT_EQ(callsTo(kEntry + "/app/v1/config").size(), 1u);
}

TEST_F(PipelineTest, RedirectIsNotFollowedAndRecovers) {
    Reply moved = json(301, "<html>Moved</html>");
    moved.raw = true;
    // The redirect is offered for any number of attempts, so the single call counted below is the
    // client's choice.
    service->on(kMe, [moved](const Call&) { return moved; });
    entryNames(kOther);
    service->queue(kMeOther, json(200, kUserEnvelope));
    EXPECT_EQ(call("GET", "users/me"),
              R"({"code":200,"message":"ok","data":{"id":7},"http_status":200})");
    // A 503 would have been tried three times here; this reply goes to recovery after the first.
    EXPECT_EQ(callsTo(kMe).size(), 1u);  // non-JSON is final for the attempt series
    EXPECT_EQ(callsTo(kEntry + "/app/v1/config").size(), 1u);
}

TEST_F(PipelineTest, DeadlinePassingDuringTheWaitEndsTheCall) {
    Reply slow = json(503, R"({"code":503,"message":"忙"})");
    // The reply arrives 44.8 s into the call. The 500 ms wait before the next attempt would last
    // until 45.3 s, so the deadline falls within the wait and not within a request.
    slow.before = [this] { clock->advance(milliseconds(44800)); };
    service->queue(kMe, slow);
    EXPECT_EQ(call("GET", "users/me"),
              R"({"code":0,"message":"网络超时，请检查网络","error":{"type":"network_error",)"
              R"("detail":"context deadline exceeded"}})");
    EXPECT_EQ(callsTo(kMe).size(), 1u);
    // The recovery it started had no time left and stands as failed.
    EXPECT_TRUE(callsTo(kEntry + "/app/v1/config").empty());
    entryNames(kOther);
    // The entry would now name a domain and the new deadline leaves ample time, so false can only
    // come from the earlier failure still being held.
    EXPECT_FALSE(client->recoverDomain(clock->now() + seconds(45)));
}

TEST_F(PipelineTest, UnauthorizedEndsOnlyTheLoginThatWasSent) {
    service->on(kMe, [](const Call&) { return json(401, R"({"code":401,"message":"请先登录"})"); });
    // A 401 is an answer from the service, so it passes through with its own code instead of
    // becoming a network error.
    EXPECT_EQ(call("GET", "users/me"), R"({"code":401,"message":"请先登录","http_status":401})");
    EXPECT_TRUE(unauthorized.empty());  // no token, nothing to end
    token = " tok-9 ";
    call("GET", "users/me");
    // The callback gets the token without its blanks, the form sent in the Authorization header,
    // so a receiver can tell which login was refused.
    EXPECT_EQ(unauthorized, std::vector<std::string>{"tok-9"});
}

TEST_F(PipelineTest, PlainCallRetriesWhenTheServiceAsksForEncryption) {
    // This particular 403 is worth another attempt; the second queued reply is reached only if the
    // client tries again.
    service->queue(kApi + "/app/v1/version", json(403, R"({"code":403,"message":"需要加密传输"})"));
    service->queue(kApi + "/app/v1/version", json(200, R"({"code":200,"message":"ok"})"));
    EXPECT_EQ(call("GET", "version"), R"({"code":200,"message":"ok","http_status":200})");
    EXPECT_EQ(clock->waits(), std::vector<Millis>{milliseconds(500)});
}

TEST_F(PipelineTest, BadMethodOrPathNeverReachesTheWire) {
    // The path goes into the address and the method may go into a header, so a blank or line break
    // in either would change the shape of the request itself.
    struct Case {
        const char* name;
        std::string method, path, want;
    } cases[] = {
        {"line break in the path", "GET", "users/me\r\nX-Evil: 1", "请求路径无效"},
        {"blank in the path", "GET", "users/ me", "请求路径无效"},
        {"control in the path", "GET", "users/\x01", "请求路径无效"},
        {"blank in the method", "GE T", "users/me", "请求方法无效"},
        {"line break in the method", "GET\n", "users/me", "请求方法无效"},
        {"empty method", "", "users/me", "请求方法无效"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(call(c.method, c.path), R"({"code":0,"message":")" + c.want +
                                              R"(","error":{"type":"network_error","detail":")" +
                                              c.want + R"("}})");
    }
    // Even the exchange is absent, so the check comes before any session is set up.
    EXPECT_TRUE(service->calls().empty());
}

// Calls that change something are sent again only when the service cannot
// have acted on them; reads keep their three attempts.
TEST_F(PipelineTest, ResendRules) {
    struct Case {
        const char* name;
        const char* method;
        // A function, not a stored reply, so every attempt gets one made afresh.
        std::function<Reply()> failure;
        int sentToApi;    // calls that reached api.test
        bool recovers;    // the entry is asked
        int sentToOther;  // calls that reached other.test after the recovery
        // Compared only when the call fails; rows that succeed on the other domain leave it empty.
        std::string message;
    } cases[] = {
        {"POST after a time-out", "POST",
         [] { return fail(Error::network("context deadline exceeded (Client.Timeout)")); }, 1, true,
         0, "网络超时，请检查网络"},
        {"POST after 502", "POST", [] { return json(502, R"({"code":502,"message":"坏网关"})"); },
         1, true, 0, "坏网关"},
        {"POST after 504", "POST", [] { return json(504, R"({"code":504,"message":"网关超时"})"); },
         1, true, 0, "网关超时"},
        {"POST after a reset", "POST", [] { return fail(Error::network("connection reset")); }, 1,
         true, 0, "connection reset"},
        {"POST after a reply that does not open", "POST",
         [] {
             // A frame whose session id is "other": two letters, two bytes, the length 5 and the
             // id make 10 bytes, and 40 fillers stand for nonce and ciphertext. The explicit
             // length is needed, because the text would otherwise end at the zero byte. The id
             // differs from the one sent, so the reply is refused on that alone.
             Reply r = json(200, std::string("NM\x01\x00\x05other", 10) + std::string(40, 'x'));
             r.raw = true;
             r.contentType = "application/octet-stream";
             return r;
         },
         1, false, 0, "响应解密失败: 响应会话ID不匹配"},
        {"DELETE after a time-out", "DELETE",
         [] { return fail(Error::network("context deadline exceeded")); }, 1, true, 0,
         "网络超时，请检查网络"},
        {"POST after connection refused", "POST",
         [] { return fail(Error::network("dial tcp: connection refused")); }, 3, true, 1, ""},
        {"POST after 503", "POST", [] { return json(503, R"({"code":503,"message":"忙"})"); }, 3,
         true, 1, ""},
        {"GET after a time-out", "GET",
         [] { return fail(Error::network("context deadline exceeded")); }, 3, true, 1, ""},
        {"GET after a reply that does not open", "GET",
         [] {
             // The same frame as in the POST row. A read may be repeated, so it gets three
             // attempts and then the general message, and still no recovery, as the domain did
             // answer.
             Reply r = json(200, std::string("NM\x01\x00\x05other", 10) + std::string(40, 'x'));
             r.raw = true;
             return r;
         },
         3, false, 0, "请求失败"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new service and client for each case, in this order, so that counts, sessions and a
        // failed recovery still being held do not carry over to the next.
        service = std::make_shared<ScriptedService>();
        make(kApi);
        service->on(kApi + "/app/v1/orders", [&](const Call&) { return c.failure(); });
        entryNames(kOther);
        service->on(kOther + "/app/v1/orders",
                    [](const Call&) { return json(200, R"({"code":200,"message":"下单成功"})"); });
        Json out = parsed(call(c.method, "orders", "", R"({"plan":1})"));
        EXPECT_EQ(callsTo(kApi + "/app/v1/orders").size(), std::size_t(c.sentToApi));
        // Recovery and sending again are separate decisions: a POST that timed out still asks the
        // entry, which helps later calls, yet it does not reach the other domain itself.
        EXPECT_EQ(callsTo(kEntry + "/app/v1/config").size(), c.recovers ? 1u : 0u);
        EXPECT_EQ(callsTo(kOther + "/app/v1/orders").size(), std::size_t(c.sentToOther));
        if (c.sentToOther > 0) {
            EXPECT_EQ(out["code"], 200);
        } else {
            EXPECT_EQ(out["code"], 0);
            EXPECT_EQ(out["message"], c.message);
        }
    }
}

TEST_F(PipelineTest, RejectedSessionIsRenewedAndTheCallSentAgain) {
    service->queue(kApi + "/app/v1/orders", [] {
        Reply r = json(403, R"({"code":403,"message":"会话已失效"})");
        // The refusal is sent unsealed, as from a service that no longer has the session's key.
        r.raw = true;
        return r;
    }());
    service->queue(kApi + "/app/v1/orders", json(200, R"({"code":200,"message":"下单成功"})"));
    EXPECT_EQ(parsed(call("POST", "orders", "", "{}"))["message"], "下单成功");
    auto orders = callsTo(kApi + "/app/v1/orders");
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(orders[0].sessionId, "sid-1");
    EXPECT_EQ(orders[1].sessionId, "sid-2");
    // A POST may go out twice here, since a service that rejects the session has not acted on the
    // call. The second exchange is what gives it sid-2.
    EXPECT_EQ(service->exchanges(), 2);
}

// Each attempt opens its reply with the session it sealed with, so a session
// that another call set up meanwhile is neither needed nor destroyed.
TEST_F(PipelineTest, AttemptKeepsItsOwnSession) {
    service->queue(kMe, [this] {
        Reply r = json(200, kUserEnvelope);
        r.before = [this] {
            // Another call renews the session while this one is on the wire.
            client->session().clear();
            Snapshot s;
            ASSERT_FALSE(client->ensureSession(clock->now() + seconds(10), s));
        };
        return r;
    }());
    service->on(kMe, [](const Call&) { return json(200, kUserEnvelope); });
    EXPECT_EQ(parsed(call("GET", "users/me"))["code"], 200);
    EXPECT_EQ(service->exchanges(), 2);
    call("GET", "users/me");
    EXPECT_EQ(service->exchanges(), 2);  // the newer session survived
    EXPECT_EQ(callsTo(kMe).back().sessionId, "sid-2");
    EXPECT_TRUE(lines.empty());
}

TEST_F(PipelineTest, AMismatchedReplyClearsOnlyItsOwnSession) {
    // The reply to the first attempt comes sealed under sid-2, which another
    // call set up meanwhile: the attempt fails to open, sid-2 stays, and the
    // second attempt uses it.
    bool firstAttempt = true;
    service->on(kMe, [&](const Call& c) {
        // Everything after the first attempt gets a normal reply, sealed under whichever session
        // that attempt used.
        if (!firstAttempt) return json(200, kUserEnvelope);
        firstAttempt = false;
        EXPECT_EQ(c.sessionId, "sid-1");
        client->session().clear();
        Snapshot s;
        EXPECT_FALSE(client->ensureSession(clock->now() + seconds(10), s));
        // The session must exist before this line, as sealFor looks it up and throws for an
        // unknown id. Setting raw then stops the service from sealing the frame a second time
        // under sid-1.
        Reply r = json(200, service->sealFor("sid-2", kUserEnvelope));
        r.raw = true;
        r.contentType = "application/octet-stream";
        return r;
    });
    EXPECT_EQ(parsed(call("GET", "users/me"))["code"], 200);
    auto me = callsTo(kMe);
    ASSERT_EQ(me.size(), 2u);
    EXPECT_EQ(me[1].sessionId, "sid-2");
    // A third exchange would mean that the failed reply had thrown away sid-2 as well.
    EXPECT_EQ(service->exchanges(), 2);
    EXPECT_EQ(diagTexts(), std::vector<std::string>{"[apiclient] 响应解密失败: 响应会话ID不匹配"});
}

}  // namespace
}  // namespace qv::apiclient::testing
