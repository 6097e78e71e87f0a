// A release downloaded over real HTTPS from the fake release server, through
// the transport the updater uses, with certificate checks on.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>

#include "internal/apiclient/crypto.h"
#include "internal/winupdate/prepare.h"
#include "internal/winupdate/tests/program_package.h"
#include "internal/winupdate/tests/release_signer.h"
#include "tests/support/test_env.h"

namespace qv::winupdate {
namespace {

class DownloadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server_ = testenv::pathOf(testenv::getEnv("QV_BINARY_DIR")) / "fakerelease";
        const std::string ports = testenv::readBytes(server_ / "ports.json");
        ASSERT_FALSE(ports.empty()) << "the fake release server is not running";
        port_ = nlohmann::json::parse(ports)["good"].get<int>();
        apiclient::TransportOptions opts = downloadTransportOptions();
#ifndef _WIN32
        opts.caFile = testenv::utf8Of(server_ / "ca.pem");  // Windows: the prefix's root store
#endif
        http_ = apiclient::makeSystemTransport(opts, apiclient::systemClock());
        package_ = testing::programPackage();
        name_ = "download-test-" + std::to_string(std::random_device{}()) + ".zip";
        testenv::writeBytes(server_ / "files" / name_, package_);
    }
    void TearDown() override { fs::remove(server_ / "files" / name_); }

    Prepared run(const std::string& path) {
        Request r;
        r.parent = 1;
        r.current = "1.0.6";
        r.version = "1.0.7";
        r.url = "https://127.0.0.1:" + std::to_string(port_) + path;
        r.sha256 = apiclient::crypto::hexLower(apiclient::crypto::sha256(package_));
        signer_.signRequest(r);
        lines_.clear();
        return prepare(
            *http_, *apiclient::systemClock(), systemFileSystem(),
            {signer_.publicKeyText(), testing::kTestContext}, work_.path(),
            [&](const Status& s) {
                lines_.push_back(encodeStatus(s));
                return std::string();
            },
            r);
    }

    fs::path server_;
    int port_ = 0;
    std::unique_ptr<apiclient::HttpTransport> http_;
    std::string package_, name_;
    testing::ReleaseSigner signer_;
    testenv::TempDir work_;
    std::vector<std::string> lines_;
};

TEST_F(DownloadTest, ThroughTwoRedirectsWithItsLength) {
    Prepared p = run("/redirect/2/files/" + name_);
    EXPECT_EQ(p.error, "");
    EXPECT_EQ(p.names, std::vector<std::string>{"QuorvexNative.exe"});
    ASSERT_EQ(lines_.size(), 2u);
    EXPECT_EQ(lines_[0], R"({"stage":"download","received":)" + std::to_string(package_.size()) +
                             R"(,"total":)" + std::to_string(package_.size()) + "}");
    EXPECT_EQ(lines_[1], R"({"stage":"verify"})");
}

TEST_F(DownloadTest, WithoutLengthTheTotalIsUnknown) {
    Prepared p = run("/chunked/" + name_);
    EXPECT_EQ(p.error, "");
    ASSERT_FALSE(lines_.empty());
    EXPECT_NE(lines_[0].find(R"("total":-1})"), std::string::npos) << lines_[0];
}

TEST_F(DownloadTest, ServerRefusalsKeepTheirStatus) {
    EXPECT_EQ(run("/status/404").error, "更新下载失败 (HTTP 404)");
    EXPECT_EQ(run("/redirect/5/files/" + name_).error, "无法连接更新服务器，请检查网络后重试");
}

}  // namespace
}  // namespace qv::winupdate
