// A release downloaded over real HTTPS from the fake release server, through
// the transport the updater uses, with certificate checks on.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>

#include "internal/apiclient/crypto.h"
#include "internal/winupdate/prepare.h"
#include "internal/winupdate/tests/program_package.h"
#include "internal/winupdate/tests/release_signer.h"
#include "tests/support/test_env.h"

namespace qv::winupdate {
namespace {

// The real clock, moved on a second at every reading, so that each piece of
// a body is far enough from the one before to be reported.
class SecondPerReading final : public apiclient::Clock {
  public:
    apiclient::MonoTime now() override {
        // The first reading adds 0 seconds, the second 1, the third 2, so two successive readings
        // lie at least a second apart.
        return apiclient::systemClock()->now() + std::chrono::seconds(readings_++);
    }
    int64_t unixSeconds() override { return apiclient::systemClock()->unixSeconds(); }
    // Reports a finished wait at once, so a caller that sleeps on this clock does not hold up the
    // test.
    bool sleepUntil(apiclient::MonoTime, apiclient::MonoTime) override { return true; }

  private:
    int readings_ = 0;
};

// Places a fresh package in the fake server's folder, has prepare() fetch it by the path a test
// chooses, and keeps the encoded status lines for comparison.
class DownloadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server_ = testenv::pathOf(testenv::getEnv("QV_BINARY_DIR")) / "fakerelease";
        const std::string ports = testenv::readBytes(server_ / "ports.json");
        // A fatal failure here ends SetUp before the empty text is parsed, and the test body is
        // then not run.
        ASSERT_FALSE(ports.empty()) << "the fake release server is not running";
        port_ = nlohmann::json::parse(ports)["good"].get<int>();
        apiclient::TransportOptions opts = downloadTransportOptions();
#ifndef _WIN32
        opts.caFile = testenv::utf8Of(server_ / "ca.pem");  // Windows: the prefix's root store
#endif
        http_ = apiclient::makeSystemTransport(opts, apiclient::systemClock());
        // A second transport for requests made from inside a status callback, while http_ is still
        // in the middle of the download.
        control_ = apiclient::makeSystemTransport(opts, apiclient::systemClock());
        package_ = testing::programPackage();
        // The random part keeps test processes that share the server's folder from overwriting
        // each other's package.
        name_ = "download-test-" + std::to_string(std::random_device{}()) + ".zip";
        testenv::writeBytes(server_ / "files" / name_, package_);
    }
    void TearDown() override { fs::remove(server_ / "files" / name_); }

    std::string url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(port_) + path;
    }

    Prepared run(const std::string& path, apiclient::Clock& clock = *apiclient::systemClock()) {
        Request r;
        r.parent = 1;
        r.current = "1.0.6";
        r.version = "1.0.7";
        r.url = url(path);
        r.sha256 = apiclient::crypto::hexLower(apiclient::crypto::sha256(package_));
        // Signing comes after the fields are filled in, since the signature has to fit the
        // finished request.
        signer_.signRequest(r);
        lines_.clear();
        return prepare(
            *http_, clock, systemFileSystem(), {signer_.publicKeyText(), testing::kTestContext},
            work_.path(),
            [&](const Status& s) {
                lines_.push_back(encodeStatus(s));
                // Runs inside the status callback, so prepare() does not go on until the hook has
                // returned.
                if (onLine_) onLine_(s);
                return std::string();
            },
            r);
    }

    fs::path server_;
    int port_ = 0;
    std::unique_ptr<apiclient::HttpTransport> http_, control_;
    std::function<void(const Status&)> onLine_;
    std::string package_, name_;
    testing::ReleaseSigner signer_;
    testenv::TempDir work_;
    std::vector<std::string> lines_;
};

TEST_F(DownloadTest, ThroughTwoRedirectsWithItsLength) {
    Prepared p = run("/redirect/2/files/" + name_);
    EXPECT_EQ(p.error, "");
    EXPECT_EQ(p.names, std::vector<std::string>{"QuorvexNative.exe"});
    // One download line is expected to show the whole size at once, followed by the verify line.
    ASSERT_EQ(lines_.size(), 2u);
    EXPECT_EQ(lines_[0], R"({"stage":"download","received":)" + std::to_string(package_.size()) +
                             R"(,"total":)" + std::to_string(package_.size()) + "}");
    EXPECT_EQ(lines_[1], R"({"stage":"verify"})");
}

TEST_F(DownloadTest, WithoutLengthTheTotalIsUnknown) {
    Prepared p = run("/chunked/" + name_);
    EXPECT_EQ(p.error, "");
    ASSERT_FALSE(lines_.empty());
    // The closing brace is part of the text searched for, so -1 must be the whole value and the
    // last member.
    EXPECT_NE(lines_[0].find(R"("total":-1})"), std::string::npos) << lines_[0];
}

TEST_F(DownloadTest, ServerRefusalsKeepTheirStatus) {
    EXPECT_EQ(run("/status/404").error, "更新下载失败 (HTTP 404)");
    // Five redirects are one more than the four that are followed, so this ends with the message
    // for a server that cannot be reached, not with an HTTP status.
    EXPECT_EQ(run("/redirect/5/files/" + name_).error, "无法连接更新服务器，请检查网络后重试");
}

TEST_F(DownloadTest, ASlowBodyIsReportedAsItComes) {
    // Each of the first pieces (10 bytes) is held back by the server until
    // the one before has been reported.
    constexpr int kHeld = 3;
    onLine_ = [&](const Status& s) {
        // The verify line comes after the body, when no piece is waiting for a go-ahead.
        if (s.stage != "download") return;
        apiclient::HttpRequest go;
        go.method = "GET";
        go.url = url("/go/" + name_);
        // The deadline is taken from the system clock, as control_ runs on that one and not on the
        // clock that jumps ahead.
        go.deadline = apiclient::systemClock()->now() + std::chrono::seconds(30);
        apiclient::HttpResponse resp;
        EXPECT_FALSE(control_->send(go, resp)) << "the server did not take the go-ahead";
    };
    SecondPerReading clock;
    // If a held piece went unreported, no go-ahead would be sent and the server would keep back
    // the next one.
    Prepared p = run("/trickle/" + std::to_string(kHeld) + "/" + name_, clock);
    EXPECT_EQ(p.error, "");
    const std::string total = std::to_string(package_.size());
    // At least one line more than the held pieces, because the verify line must follow them.
    ASSERT_GT(lines_.size(), size_t(kHeld));
    for (int i = 0; i < kHeld; ++i) {
        // The count is cumulative: 10, 20 and 30 bytes for the three held pieces.
        EXPECT_EQ(lines_[i], R"({"stage":"download","received":)" + std::to_string(10 * (i + 1)) +
                                 R"(,"total":)" + total + "}");
    }
    EXPECT_EQ(lines_.back(), R"({"stage":"verify"})");
}

TEST_F(DownloadTest, AReplyThatStartedAndBrokeOffIsAnInterruption) {
    // A 200 head, then the connection closes before any body.
    EXPECT_EQ(run("/headonly/5000").error, "更新下载中断，请重试");
    // No piece arrived, so nothing was reported; the message still differs from a failed
    // connection because a reply had begun.
    EXPECT_TRUE(lines_.empty());
}

}  // namespace
}  // namespace qv::winupdate
