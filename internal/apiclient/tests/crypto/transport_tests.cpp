// The system transport (libcurl natively, WinHTTP under Wine) against a
// loopback listener that writes fixed reply bytes: what goes on the wire,
// what comes back, and the error kinds and key words of each failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "internal/apiclient/tests/crypto/canned_server.h"
#include "internal/apiclient/transport.h"
#include "tests/support/test_env.h"

namespace qv::apiclient {
namespace {

using namespace std::chrono_literals;
using testenv::setEnv;
using testing::CannedReply;
using testing::CannedServer;
using testing::reply;

// Sends real requests through the system transport to a scripted listener on the loopback address,
// then compares the raw bytes the listener received and the response or error the caller got. The
// fixture makes one transport per test and builds GET requests with a 20 s deadline, which tests
// adjust before sending. Failures are checked by error kind plus a key phrase in the text. Several
// tests also count connections and received requests, which is how they show that nothing was
// sent, resent or reconnected. The proxy tests extend the fixture and make their own transport
// after setting the environment.
class TransportTest : public ::testing::Test {
  protected:
    std::unique_ptr<HttpTransport> transport = makeTransport();

    static std::unique_ptr<HttpTransport> makeTransport() {
        TransportOptions opts;
        opts.userAgent = "QuorvexTest/1.0";
        // Uses the real clock, so deadlines in these tests pass in real time.
        return makeSystemTransport(opts, systemClock());
    }

    static HttpRequest get(const std::string& url) {
        HttpRequest r;
        r.method = "GET";
        r.url = url;
        // Generous enough for a loopback exchange, yet it ends a hanging test. A request is best
        // built right before its send, because the time runs from here.
        r.deadline = std::chrono::steady_clock::now() + 20s;
        return r;
    }
};

TEST_F(TransportTest, RedirectComesBackAsTheReply) {
    CannedServer server({{reply("302 Found", "Location: /elsewhere\r\n", "moved")}});
    HttpResponse resp;
    const Error err = transport->send(get(server.url("/start")), resp);
    ASSERT_FALSE(err) << err.text;
    EXPECT_EQ(resp.status, 302);
    EXPECT_EQ(resp.header("location"), "/elsewhere");
    EXPECT_EQ(resp.body, "moved");
    EXPECT_EQ(server.received().size(), 1u) << "the redirect is not followed";
}

TEST_F(TransportTest, RequestAndReplyHeadersRoundTrip) {
    // The reply body is given with its length because it contains a NUL byte. The two X-Multi
    // lines differ in case to show that the look-up treats them as one name and returns the first.
    CannedServer server({{reply("200 OK",
                                "X-Reply: one\r\nx-multi: first\r\nX-Multi: second\r\n"
                                "Content-Type: application/octet-stream\r\n",
                                std::string("NM\x01\x00\xff", 5))}});
    HttpRequest req = get(server.url("/app/v1/users/me?x=1"));
    req.method = "POST";
    req.headers = {{"Content-Type", "application/octet-stream"},
                   {"X-Qv-Method", "GET"},
                   {"Authorization", "Bearer t0k3n"},
                   {"X-Device-Name", "张三的电脑"}};
    req.body = std::string("bin\x00\xfe", 5);
    HttpResponse resp;
    const Error err = transport->send(req, resp);
    ASSERT_FALSE(err) << err.text;

    // Fatal on purpose, as the next line indexes the first received request.
    ASSERT_EQ(server.received().size(), 1u);
    const std::string wire = server.received()[0].bytes;
    // Searching backwards from position 0 can match nowhere but at the start, so this is a "starts
    // with" test.
    EXPECT_EQ(wire.rfind("POST /app/v1/users/me?x=1 HTTP/1.1\r\n", 0), 0u) << wire;
    // The CR LF on both sides makes each entry match one whole header line, not a piece of a
    // longer name or value.
    for (const char* line :
         {"\r\nContent-Type: application/octet-stream\r\n", "\r\nX-Qv-Method: GET\r\n",
          "\r\nAuthorization: Bearer t0k3n\r\n", "\r\nContent-Length: 5\r\n",
          "\r\nUser-Agent: QuorvexTest/1.0\r\n", "\r\nX-Device-Name: 张三的电脑\r\n"}) {
        EXPECT_NE(wire.find(line), std::string::npos) << "missing " << line << " in\n" << wire;
    }
    // The five body bytes, NUL included, must close the request unchanged.
    EXPECT_EQ(wire.substr(wire.size() - 5), req.body);

    EXPECT_EQ(resp.status, 200);
    EXPECT_EQ(resp.header("x-reply"), "one");
    EXPECT_EQ(resp.header("X-MULTI"), "first") << "the first of repeated headers";
    EXPECT_EQ(resp.header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(resp.header("X-Absent"), "");
    EXPECT_EQ(resp.body, std::string("NM\x01\x00\xff", 5));
    EXPECT_FALSE(resp.truncated);
}

// The present and absent texts are looked up in the whole raw request. An empty POST has to
// announce length 0, while a GET without a body announces no length at all.
TEST_F(TransportTest, WhatEachMethodSends) {
    struct Case {
        const char* name;
        const char* method;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string requestLine;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    } cases[] = {
        {"GET without body", "GET", "", {}, "GET /p HTTP/1.1\r\n", {}, {"Content-Length"}},
        {"POST with an empty body",
         "POST",
         "",
         {},
         "POST /p HTTP/1.1\r\n",
         {"\r\nContent-Length: 0\r\n"},
         {"Content-Type"}},
        {"PUT with JSON",
         "PUT",
         "{}",
         {{"Content-Type", "application/json"}},
         "PUT /p HTTP/1.1\r\n",
         {"\r\nContent-Type: application/json\r\n", "\r\nContent-Length: 2\r\n"},
         {}},
        {"DELETE", "DELETE", "", {}, "DELETE /p HTTP/1.1\r\n", {}, {}},
        {"own User-Agent replaces the default",
         "GET",
         "",
         {{"User-Agent", "Mine/2"}},
         "GET /p HTTP/1.1\r\n",
         {"\r\nUser-Agent: Mine/2\r\n"},
         {"QuorvexTest"}},
        {"nothing the caller did not give",
         "GET",
         "",
         {},
         "GET /p HTTP/1.1\r\n",
         {},
         {"Accept:", "Expect:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh listener for each row keeps received() down to that row's request.
        CannedServer server({{reply("204 No Content", "", "")}});
        HttpRequest req = get(server.url("/p"));
        req.method = c.method;
        req.body = c.body;
        for (const auto& h : c.headers) req.headers.push_back(h);
        HttpResponse resp;
        const Error err = transport->send(req, resp);
        ASSERT_FALSE(err) << err.text;
        EXPECT_EQ(resp.status, 204);
        ASSERT_EQ(server.received().size(), 1u);
        const std::string wire = server.received()[0].bytes;
        EXPECT_EQ(wire.rfind(c.requestLine, 0), 0u) << wire;
        for (const auto& s : c.present)
            EXPECT_NE(wire.find(s), std::string::npos) << s << " in\n" << wire;
        for (const auto& s : c.absent)
            EXPECT_EQ(wire.find(s), std::string::npos) << s << " in\n" << wire;
    }
}

// Hitting the cap is not an error: the call succeeds, the body holds the first maxBody bytes and
// truncated is set. A body of exactly the cap's size counts as whole, and a cap of 0 keeps
// nothing.
TEST_F(TransportTest, BodyIsCutAtTheCap) {
    struct Case {
        const char* name;
        std::size_t maxBody;
        std::size_t wantSize;
        bool truncated;
    } cases[] = {
        {"under the cap", 200000, 100000, false},
        {"exactly the cap", 100000, 100000, false},
        {"over the cap", 10, 10, true},
        {"cap zero", 0, 0, true},
    };
    std::string body(100000, 'b');
    // Varies every seventh byte ('a' at 0, 'h' at 7, 'o' at 14), so that a body with a lost or
    // swapped stretch does not pass for the right one as a run of equal letters would.
    for (std::size_t i = 0; i < body.size(); i += 7) body[i] = char('a' + i % 26);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CannedServer server({{reply("200 OK", "", body)}});
        HttpRequest req = get(server.url("/big"));
        req.maxBody = c.maxBody;
        HttpResponse resp;
        const Error err = transport->send(req, resp);
        ASSERT_FALSE(err) << err.text;
        EXPECT_EQ(resp.status, 200);
        EXPECT_EQ(resp.body, body.substr(0, c.wantSize));
        EXPECT_EQ(resp.truncated, c.truncated);
    }
}

TEST_F(TransportTest, HeadReplyHasNoBodyAndNoCut) {
    // Announces 50 bytes and sends none. For HEAD that is a complete reply, so it must not be
    // reported as an unexpected end of the stream.
    CannedServer server({{"HTTP/1.1 200 OK\r\nContent-Length: 50\r\nConnection: close\r\n\r\n"}});
    HttpRequest req = get(server.url("/h"));
    req.method = "HEAD";
    HttpResponse resp;
    const Error err = transport->send(req, resp);
    ASSERT_FALSE(err) << err.text;
    EXPECT_EQ(resp.status, 200);
    EXPECT_EQ(resp.body, "");
}

TEST_F(TransportTest, ConnectionRefused) {
    HttpResponse resp;
    const Error err = transport->send(
        get("http://127.0.0.1:" + std::to_string(testing::sock::unusedPort()) + "/"), resp);
    EXPECT_EQ(err.kind, ErrorKind::Network);
    EXPECT_NE(err.text.find("connection refused"), std::string::npos) << err.text;
}

TEST_F(TransportTest, NameNotResolved) {
    HttpResponse resp;
    // The top-level name .invalid is reserved and does not resolve, so the look-up fails whatever
    // network the test runs on.
    const Error err = transport->send(get("http://quorvex-no-such-host.invalid/"), resp);
    EXPECT_EQ(err.kind, ErrorKind::Network);
    EXPECT_NE(err.text.find("no such host"), std::string::npos) << err.text;
}

// The listener takes the request and never answers: the call must end at its
// own deadline, not at the transport's 30 s limit.
TEST_F(TransportTest, SlowReplyEndsAtTheDeadline) {
    CannedServer server({{"", false, true}});
    HttpRequest req = get(server.url("/slow"));
    // Well below both the 20 s of get() and the transport's own limit, so the error can be put
    // down to this deadline.
    req.deadline = std::chrono::steady_clock::now() + 1s;
    HttpResponse resp;
    const Error err = transport->send(req, resp);
    EXPECT_EQ(err.kind, ErrorKind::Network);
    EXPECT_NE(err.text.find("deadline exceeded"), std::string::npos) << err.text;
}

TEST_F(TransportTest, PassedDeadlineSendsNothing) {
    CannedServer server({{reply("200 OK", "", "late")}});
    HttpRequest req = get(server.url("/"));
    // Already over when send is called, so no time is left and the transport must not even
    // connect. The connection count below proves it.
    req.deadline = std::chrono::steady_clock::now() - 1ms;
    HttpResponse resp;
    const Error err = transport->send(req, resp);
    EXPECT_EQ(err.kind, ErrorKind::Network);
    EXPECT_NE(err.text.find("deadline exceeded"), std::string::npos) << err.text;
    EXPECT_EQ(server.connections(), 0);
}

// The first row delivers 10 of 100 announced bytes, which is an error of its own kind although the
// status line arrived. A reset before any reply is an ordinary network error.
TEST_F(TransportTest, CutStreams) {
    struct Case {
        const char* name;
        CannedReply reply;
        ErrorKind kind;
        const char* keyword;
    } cases[] = {
        {"body shorter than announced",
         {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nonly ten.."},
         ErrorKind::UnexpectedEof,
         "unexpected EOF"},
        {"reset before any reply",
         {"", false, false, true},
         ErrorKind::Network,
         "connection reset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CannedServer server({c.reply});
        HttpResponse resp;
        const Error err = transport->send(get(server.url("/cut")), resp);
        EXPECT_EQ(err.kind, c.kind) << err.text;
        EXPECT_NE(err.text.find(c.keyword), std::string::npos) << err.text;
    }
}

// Every row must be stopped by the check that runs before any connection. A line break let through
// in a method or header value would let the text behind it go out as a header of its own, which
// the X-Injected rows try.
TEST_F(TransportTest, UnsafeRequestsAreRefusedBeforeSending) {
    struct Case {
        const char* name;
        std::string method;
        std::string url;  // appended to the server's address unless absolute
        std::vector<std::pair<std::string, std::string>> headers;
    } cases[] = {
        {"method with a space", "GE T", "/", {}},
        {"method with CRLF", "GET\r\nX-Injected: 1", "/", {}},
        {"empty method", "", "/", {}},
        {"header name with a space", "GET", "/", {{"X Bad", "v"}}},
        {"header value with CRLF", "GET", "/", {{"X-Ok", "v\r\nX-Injected: 1"}}},
        {"header value with NUL", "GET", "/", {{"X-Ok", std::string("v\0w", 3)}}},
        {"address with a space", "GET", "/a b", {}},
        {"address with a line feed", "GET", "/a\nb", {}},
        {"not http", "GET", "ftp://127.0.0.1/", {}},
    };
    // Shared by all rows, so the single count of 0 at the end covers every one of them.
    CannedServer server({{reply("200 OK", "", "must not be asked")}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Relative entries get the listener's address, so a request that slipped through would
        // really reach it and be counted.
        HttpRequest req = get(c.url.find("://") == std::string::npos ? server.url(c.url) : c.url);
        req.method = c.method;
        req.headers = c.headers;
        HttpResponse resp;
        const Error err = transport->send(req, resp);
        EXPECT_EQ(err.kind, ErrorKind::Other) << err.text;
    }
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(TransportTest, ConnectionIsReused) {
    CannedServer server({{reply("200 OK", "", "one", false), true}});
    for (int i = 0; i < 3; ++i) {
        HttpResponse resp;
        const Error err = transport->send(get(server.url("/again")), resp);
        ASSERT_FALSE(err) << err.text;
        EXPECT_EQ(resp.body, "one");
    }
    // Three requests over one connection: the transport has to keep the connection after a reply
    // and pick it up for the next call.
    EXPECT_EQ(server.received().size(), 3u);
    EXPECT_EQ(server.connections(), 1);
}

// The service may have acted on a call whose reused connection died before
// the reply: the transport must not send it a second time by itself.
TEST_F(TransportTest, PostOnADyingReusedConnectionIsSentOnce) {
    // The first reply leaves the connection open; the second entry resets it once the next request
    // has been taken.
    CannedServer server({{reply("200 OK", "", "first", false), true}, {"", false, false, true}});
    HttpResponse resp;
    // Puts an open connection into the transport's hands, so that the POST below travels on a
    // reused one.
    Error err = transport->send(get(server.url("/warm")), resp);
    ASSERT_FALSE(err) << err.text;

    HttpRequest post = get(server.url("/app/v1/movie/101/comments"));
    post.method = "POST";
    post.body = "{}";
    err = transport->send(post, resp);
    EXPECT_EQ(err.kind, ErrorKind::Network) << err.text;
    EXPECT_NE(err.text.find("connection reset"), std::string::npos) << err.text;
    // The two are the warm-up GET and the POST; a silent resend would make three.
    EXPECT_EQ(server.received().size(), 2u) << "the POST arrived once";
}

TEST_F(TransportTest, ManyThreadsShareOneTransport) {
    CannedServer server({{reply("200 OK", "", "ok")}});
    std::vector<std::thread> threads;
    // Each call has its own slot, thread 2's third call writing index 2 * 4 + 2 = 10, so the
    // threads need no lock. A failed call leaves its 0 behind, and the check after the joins finds
    // it.
    std::vector<int> statuses(8 * 4, 0);
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop changes it while the threads run; the shared
        // objects are captured by reference and outlive the joins.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 4; ++i) {
                HttpResponse resp;
                if (!transport->send(get(server.url("/t")), resp))
                    statuses[t * 4 + i] = resp.status;
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int s : statuses) EXPECT_EQ(s, 200);
}

// The proxy variables are read when a transport is made.
class ProxyTest : public TransportTest {
  protected:
    // The environment belongs to the whole process, so a variable left set would send later tests
    // through a listener that is gone.
    void TearDown() override {
        for (const char* n :
             {"HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy", "NO_PROXY", "no_proxy"})
            setEnv(n, "");  // "" removes it
    }
};

TEST_F(ProxyTest, HttpProxyFromTheEnvironment) {
    CannedServer proxy({{reply("200 OK", "", "via proxy")}});
    setEnv("HTTP_PROXY", "127.0.0.1:" + std::to_string(proxy.port()));
    // The inherited transport was made before the variable was set and would not see it, hence a
    // new one.
    auto t = makeTransport();

    HttpResponse resp;
    // This name cannot be resolved locally, so a reply at all shows that the connection went to
    // the proxy and the name was left to it.
    const Error err = t->send(get("http://quorvex-proxied.invalid/app/v1/config"), resp);
    ASSERT_FALSE(err) << err.text;
    EXPECT_EQ(resp.body, "via proxy");
    ASSERT_EQ(proxy.received().size(), 1u);
    const std::string wire = proxy.received()[0].bytes;
    // The absolute form of the target; WinHTTP spells out the default port.
    EXPECT_EQ(wire.rfind("GET http://quorvex-proxied.invalid", 0), 0u) << wire;
    // Checked apart from the host, because a port may stand between host and path.
    EXPECT_NE(wire.find("/app/v1/config HTTP/1.1\r\n"), std::string::npos) << wire;
}

TEST_F(ProxyTest, NoProxyAndLoopbackGoDirect) {
    CannedServer proxy({{reply("200 OK", "", "via proxy")}});
    CannedServer direct({{reply("200 OK", "", "direct")}});
    setEnv("http_proxy", "http://127.0.0.1:" + std::to_string(proxy.port()));
    // The blank after the comma must be trimmed, and the leading dot makes the entry match names
    // below the domain, such as the api host used further down.
    setEnv("no_proxy", "example.invalid, .quorvex-bypass.invalid");
    auto t = makeTransport();

    HttpResponse resp;
    Error err = t->send(get(direct.url("/x")), resp);
    ASSERT_FALSE(err) << err.text;
    EXPECT_EQ(resp.body, "direct") << "loopback is never proxied";

    err = t->send(get("http://api.quorvex-bypass.invalid/x"), resp);
    // A failed look-up is the wanted result: it shows that the transport tried the host itself,
    // whereas the proxy would have answered with 200.
    EXPECT_NE(err.text.find("no such host"), std::string::npos) << "bypassed: " << err.text;
    EXPECT_EQ(proxy.connections(), 0);
}

}  // namespace
}  // namespace qv::apiclient
