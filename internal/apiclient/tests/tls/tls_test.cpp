// HTTPS through the system transport, certificate checks on: only a
// certificate for the address, from a trusted authority, gets through.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "internal/apiclient/transport.h"
#include "tests/support/test_env.h"

namespace qv::apiclient {
namespace {

// Requests /hello over HTTPS from local servers with good and bad certificates and checks which
// connections are accepted. The servers must already be running: SetUp reads their ports by name
// from ports.json and, except on Windows, hands the transport the test authority's file. get()
// then pairs a server name with the host to put in the URL, and that host is what the certificate
// has to match.
class TlsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto dir = testenv::pathOf(testenv::getEnv("QV_BINARY_DIR")) / "fakerelease";
        const std::string ports = testenv::readBytes(dir / "ports.json");
        // Fatal here, so the test body is skipped and does not run without a transport.
        ASSERT_FALSE(ports.empty()) << "the fake release server is not running";
        ports_ = nlohmann::json::parse(ports);
        TransportOptions opts;
#ifndef _WIN32
        opts.caFile = testenv::utf8Of(dir / "ca.pem");  // Windows: the prefix's root store
#endif
        http_ = makeSystemTransport(opts, systemClock());
    }
    Error get(const std::string& server, const std::string& host, HttpResponse& out) {
        HttpRequest req;
        req.method = "GET";
        req.url = "https://" + host + ":" + std::to_string(ports_[server].get<int>()) + "/hello";
        req.deadline = systemClock()->now() + Millis(20000);
        return http_->send(req, out);
    }

    nlohmann::json ports_;
    std::unique_ptr<HttpTransport> http_;
};

TEST_F(TlsTest, TrustedCertificateForTheAddressWorks) {
    for (const char* host : {"127.0.0.1", "localhost"}) {
        HttpResponse out;
        Error e = get("good", host, out);
        EXPECT_FALSE(e) << host << ": " << e.text;
        EXPECT_EQ(out.status, 200) << host;
        EXPECT_EQ(out.body, "hello") << host;
    }
}

TEST_F(TlsTest, WrongHostOrUnknownAuthorityFails) {
    for (const char* server : {"wronghost", "untrusted"}) {
        HttpResponse out;
        Error e = get(server, "127.0.0.1", out);
        ASSERT_TRUE(e) << server;
        EXPECT_EQ(e.kind, ErrorKind::Network) << server;
        // Both TLS error texts begin with "tls", so the test does not depend on which one a
        // platform's library leads to.
        EXPECT_NE(e.text.find("tls"), std::string::npos) << server << ": " << e.text;
        // The status stays 0 because no HTTP reply may be read from a server that failed
        // verification.
        EXPECT_EQ(out.status, 0) << server;
    }
}

}  // namespace
}  // namespace qv::apiclient
