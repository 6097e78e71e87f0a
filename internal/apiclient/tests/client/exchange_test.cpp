// The key exchange: one per client at a time, renewal before the session
// grows old, and its error texts.
#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

#include "internal/apiclient/tests/client/client_fixture.h"
#include "internal/codec/base64.h"

namespace qv::apiclient::testing {
namespace {

using std::chrono::hours;
using std::chrono::minutes;

// Sends users/me through the whole pipeline and watches the key exchange that precedes it. The
// client needs a session for this path, so the first call triggers an exchange and later ones
// reuse its session until it is too old. Tests either let the scripted service answer the exchange
// itself or switch that off with answerExchange(false) and supply a reply of their own.
const std::string kMe = kApi + "/app/v1/users/me";
const std::string kExchange = kApi + "/app/v1/exchange";
const std::string kUserEnvelope = R"({"code":200,"message":"ok","data":{"id":7}})";

class ExchangeTest : public ClientTest {
  protected:
    void SetUp() override {
        make(kApi);
        service->on(kMe, [](const Call&) { return json(200, kUserEnvelope); });
    }
    // Session id of the latest users/me request, or an empty text when there was none. Calls are
    // walked in order, so the last match wins, and requests to other addresses are skipped.
    std::string lastSession() {
        std::string sid;
        for (const auto& c : service->calls()) {
            if (c.base + c.path == kMe) sid = c.sessionId;
        }
        return sid;
    }
};

TEST_F(ExchangeTest, ConcurrentCallsShareOneExchange) {
    constexpr int kThreads = 8;
    std::mutex m;
    std::condition_variable cv;
    int arrived = 0;
    // The exchange answers only once every caller is under way, so they all
    // find no session when they start.
    service->onSend([&](const HttpRequest& req) {
        // Holds back just the exchange; the users/me requests pass freely.
        if (req.url != kExchange) return;
        std::unique_lock l(m);
        // The condition is checked before sleeping, so a count that reached 8 earlier does not
        // block.
        cv.wait(l, [&] { return arrived == kThreads; });
    });
    std::vector<std::thread> threads;
    std::vector<std::string> results(kThreads);
    for (int i = 0; i < kThreads; ++i) {
        // The index is captured by value because the loop changes it. Each thread writes its own
        // slot of the results, so these need no lock.
        threads.emplace_back([&, i] {
            {
                std::lock_guard l(m);
                // Counted before the call, since the thread that runs the exchange would otherwise
                // wait for its own arrival and hang.
                ++arrived;
            }
            cv.notify_all();
            results[i] = call("GET", "users/me");
        });
    }
    for (auto& t : threads) t.join();
    // One exchange for eight calls: the other seven use the session it brought.
    EXPECT_EQ(service->exchanges(), 1);
    for (const auto& r : results) {
        EXPECT_EQ(r, R"({"code":200,"message":"ok","data":{"id":7},"http_status":200})");
    }
}

TEST_F(ExchangeTest, RenewsAfter23Hours) {
    call("GET", "users/me");
    EXPECT_EQ(lastSession(), "sid-1");
    // 22 h 59 min is just under the limit, so the first session is still used.
    clock->advance(hours(22) + minutes(59));
    call("GET", "users/me");
    EXPECT_EQ(service->exchanges(), 1);
    clock->advance(minutes(31));  // 23 h 30 min after the exchange
    call("GET", "users/me");
    EXPECT_EQ(service->exchanges(), 2);
    auto trail = service->trail();
    ASSERT_GE(trail.size(), 2u);
    // The trail must end with the exchange and then users/me, so the call that finds the old
    // session already goes out with the new one.
    EXPECT_EQ(trail[trail.size() - 2], kExchange);  // the exchange comes first
    EXPECT_EQ(lastSession(), "sid-2");
}

TEST_F(ExchangeTest, TimestampAndSignatureMatchTheClock) {
    call("GET", "users/me");
    auto calls = service->calls();
    ASSERT_FALSE(calls.empty());
    // Without a session the first request is the exchange, so calls[0] is the one to read.
    Json body = Json::parse(calls[0].plaintext);
    EXPECT_EQ(body["timestamp"], clock->unixSeconds());
    // Base64 turns 32 bytes into 44 characters: 11 groups of 4, padding included. The signature
    // has the same length.
    EXPECT_EQ(body["client_public_key"].get<std::string>().size(), 44u);
    EXPECT_EQ(body["signature"].get<std::string>().size(), 44u);
    EXPECT_EQ(service->exchanges(), 1);  // the service accepted the signature
}

TEST_F(ExchangeTest, FailuresGiveTheirTexts) {
    // A key of the right length, so that the rows using it fail on the session id and nothing
    // else. The short key of 31 bytes also encodes to 44 characters, so the length has to be
    // checked after decoding.
    const std::string goodKey = codec::base64Encode(std::string(32, '\x09'));
    struct Case {
        const char* name;
        Reply reply;
        std::string message;
    } cases[] = {
        {"refused by the service", json(403, R"({"code":403,"message":"签名无效"})"),
         "密钥交换被拒绝: 签名无效"},
        {"code 200 in the body wins", json(500, R"({"code":200,"message":"ok"})"),
         "密钥交换响应无效: 缺少 data"},
        {"short server key",
         ok(R"({"server_public_key":")" + codec::base64Encode(std::string(31, 'k')) +
            R"(","session_id":"s"})"),
         "服务端公钥格式无效"},
        {"session id missing", ok(R"({"server_public_key":")" + goodKey + R"("})"),
         "服务端会话ID无效"},
        {"session id too long",
         ok(R"({"server_public_key":")" + goodKey + R"(","session_id":")" + std::string(256, 's') +
            R"("})"),
         "服务端会话ID无效"},
        {"session id not a text",
         ok(R"({"server_public_key":")" + goodKey + R"(","session_id":5})"),
         "密钥交换响应无效: session_id 应为文本"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service = std::make_shared<ScriptedService>();
        // A new client has no session and must exchange keys again; it also has to be built after
        // the service is swapped.
        make(kApi);
        service->answerExchange(false);
        service->queue(kExchange, c.reply);
        Json out = parsed(call("GET", "users/me"));
        EXPECT_EQ(out["code"], 0);
        EXPECT_EQ(out["message"], c.message);
        EXPECT_EQ(out["error"]["detail"], c.message);
        // A reply that was readable but refused or malformed ends the call: no second exchange and
        // no question to the entry.
        EXPECT_EQ(service->trail(), std::vector<std::string>{kExchange});  // final, no retry
    }
}

TEST_F(ExchangeTest, UnreadableExchangeReplyIsAnUnreachableDomain) {
    service->answerExchange(false);
    Reply html = json(200, "<html>");
    // A standing reply, so a repeated exchange would get the same page.
    service->on(kExchange, [html](const Call&) { return html; });
    service->on(kEntry + "/app/v1/config",
                [](const Call&) { return fail(Error::network("connection refused")); });
    Json out = parsed(call("GET", "users/me"));
    // The entry is asked for another domain but refuses. The caller gets the error of the
    // exchange, not that of the entry.
    EXPECT_EQ(out["message"], "密钥交换请求失败: HTTP 200 非 JSON 响应");
    EXPECT_EQ(service->trail(), (std::vector<std::string>{kExchange, kEntry + "/app/v1/config"}));
}

TEST_F(ExchangeTest, TransportFailureOfTheExchangeIsRetried) {
    // The first exchange fails in the transport, the second is answered.
    service->answerExchange(false);
    service->on(kExchange, [this](const Call&) {
        // Switches the service's own answer back on from within the failing reply, so that the
        // next exchange succeeds.
        service->answerExchange(true);
        return fail(Error::network("dial tcp: connection refused"));
    });
    EXPECT_EQ(parsed(call("GET", "users/me"))["code"], 200);
    // Exactly one wait of 500 ms lies between the two tries; the fake clock records it.
    EXPECT_EQ(clock->waits(), std::vector<Millis>{std::chrono::milliseconds(500)});
}

}  // namespace
}  // namespace qv::apiclient::testing
