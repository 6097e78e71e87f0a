// Prepare end to end against a scripted server: the status lines written,
// the redirect and size rules, and the message of each failure.
#include "internal/winupdate/prepare.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "internal/apiclient/crypto.h"
#include "internal/winupdate/protocol.h"
#include "internal/winupdate/tests/program_package.h"
#include "internal/winupdate/tests/release_signer.h"
#include "internal/winupdate/unpack.h"
#include "tests/support/test_env.h"

namespace qv::winupdate {
namespace {

using apiclient::Error;
using apiclient::HttpRequest;
using apiclient::HttpResponse;
using apiclient::Millis;
using apiclient::MonoTime;

// A clock that moves only when a piece is served.
class StepClock final : public apiclient::Clock {
  public:
    // Reading the time does not move it, so status intervals depend on the pieces served and not
    // on how often the clock is asked.
    MonoTime now() override { return t; }
    int64_t unixSeconds() override { return 0; }
    bool sleepUntil(MonoTime, MonoTime) override { return true; }
    MonoTime t{};
};

// One scripted reply per address.
struct Reply {
    int status = 200;
    apiclient::Headers headers;
    // Each piece reaches the receiver in a call of its own.
    std::vector<std::string> pieces;
    // Left at its default, the exchange ends without an error.
    Error failAfter;      // the exchange fails after the pieces
    uint64_t repeat = 1;  // pieces are served this many times (large bodies)
};

class ScriptedTransport final : public apiclient::HttpTransport {
  public:
    ScriptedTransport(StepClock& clock) : clock_(clock) {}
    // Plays the reply stored for the exact address. The head is filled in first, then the pieces
    // go to the receiver one by one, then the scripted error is returned.
    Error send(const HttpRequest& req, HttpResponse& out) override {
        // Noted before the lookup, so an address at which nothing answers is counted as asked too.
        asked.push_back(req.url);
        auto it = replies.find(req.url);
        if (it == replies.end()) return Error::network("GET: connection refused");
        const Reply& r = it->second;
        // Set before any piece, so an exchange that fails later still leaves its status and
        // headers with the caller.
        out.status = r.status;
        out.headers = r.headers;
        for (uint64_t i = 0; i < r.repeat; ++i) {
            for (const std::string& piece : r.pieces) {
                // The clock moves before the piece is handed over: with the default step the first
                // piece arrives at 100 ms, the second at 200 ms.
                clock_.t += step;
                out.bodyBytes += piece.size();
                // The status goes along with the piece, so a receiver can tell the body of a
                // redirect from that of the package. A refusal ends the exchange with a general
                // error, and the tests expect the receiver's own reason in the result instead.
                if (!req.onBody(r.status, r.headers, piece)) return Error::other("body refused");
            }
        }
        return r.failAfter;
    }
    std::map<std::string, Reply> replies;
    std::vector<std::string> asked;
    Millis step{100};

  private:
    // Shared with prepare(), which reads the time that send() moves on.
    StepClock& clock_;
};

// Files written by the download land nowhere when discard is set, so a body
// of 512 MiB costs no disk.
class DiscardingFileSystem final : public FileSystem {
  public:
    bool discard = false;
    Examined examine(const fs::path& p) override { return systemFileSystem().examine(p); }
    std::string createDirectories(const fs::path& p) override {
        return systemFileSystem().createDirectories(p);
    }
    std::string rename(const fs::path& a, const fs::path& b) override {
        return systemFileSystem().rename(a, b);
    }
    std::string remove(const fs::path& p) override { return systemFileSystem().remove(p); }
    std::unique_ptr<WriteFile> createExclusive(const fs::path& p, std::string& err) override {
        if (!discard) return systemFileSystem().createExclusive(p, err);
        // Accepts whatever is written and keeps nothing. Only creation is replaced: examining or
        // opening the path still goes to the disk, where no such file exists.
        struct Null final : WriteFile {
            bool write(const void*, size_t) override { return true; }
            bool close() override { return true; }
        };
        return std::make_unique<Null>();
    }
    std::unique_ptr<ReadFile> openRead(const fs::path& p, std::string& err) override {
        return systemFileSystem().openRead(p, err);
    }
};

class PrepareTest : public ::testing::Test {
  protected:
    // Builds a request, a key and a package that fit together, so an unchanged run succeeds. A
    // test that alters a field of req_ and still wants a valid signature has to sign again.
    PrepareTest() {
        package_ = testing::programPackage();
        req_.parent = 1;
        req_.current = "1.0.6";
        req_.version = "1.0.7";
        req_.url = "https://releases.example/pkg.zip";
        req_.sha256 = apiclient::crypto::hexLower(apiclient::crypto::sha256(package_));
        signer_.signRequest(req_);
        keys_ = {signer_.publicKeyText(), testing::kTestContext};
    }

    // Takes the request as an argument so that a test can pass a changed copy; keys_ and
    // statusError_ are read from the fixture.
    Prepared run(const Request& req) {
        lines_.clear();
        return prepare(
            http_, clock_, fs_, keys_, work_.path(),
            [&](const Status& s) {
                lines_.push_back(encodeStatus(s));
                // Empty lets the run continue; any other text is the write error that prepare()
                // gets back.
                return statusError_;
            },
            req);
    }
    Prepared run() { return run(req_); }

    Reply ok(int pieces = 1) {
        Reply r;
        r.headers = {{"Content-Length", std::to_string(package_.size())}};
        // Adding one after the division keeps the count from exceeding pieces: 1003 bytes in 5
        // pieces gives 201 each, with 199 in the last.
        const size_t each = package_.size() / pieces + 1;
        for (size_t at = 0; at < package_.size(); at += each)
            r.pieces.push_back(package_.substr(at, each));
        return r;
    }
    static Reply redirect(const std::string& to) {
        Reply r;
        r.status = 302;
        r.headers = {{"Location", to}};
        // A redirect with a body, which must not end up in the package.
        r.pieces = {"moved"};
        return r;
    }

    std::string package_;
    testing::ReleaseSigner signer_;
    Request req_;
    ReleaseKeys keys_;
    StepClock clock_;
    // Initialized from clock_, which therefore has to be declared before it.
    ScriptedTransport http_{clock_};
    DiscardingFileSystem fs_;
    testenv::TempDir work_;
    std::vector<std::string> lines_;
    std::string statusError_;
};

TEST_F(PrepareTest, DownloadsReportsAndUnpacks) {
    http_.replies[req_.url] = ok(5);
    Prepared p = run();
    EXPECT_EQ(p.error, "");
    EXPECT_EQ(p.names, std::vector<std::string>{"QuorvexNative.exe"});
    EXPECT_TRUE(fs::exists(work_.path() / "new" / "QuorvexNative.exe"));
    // 5 pieces 100 ms apart: the first, then one every 200 ms.
    const std::string total = std::to_string(package_.size());
    // Pieces 1, 3 and 5 are reported, at 100, 300 and 500 ms; with the verify line that makes
    // four.
    ASSERT_EQ(lines_.size(), 4u);
    EXPECT_EQ(lines_[0].find(R"({"stage":"download","received":)"), 0u) << lines_[0];
    EXPECT_NE(lines_[2].find(R"("total":)" + total + "}"), std::string::npos) << lines_[2];
    EXPECT_EQ(lines_[3], R"({"stage":"verify"})");
}

TEST_F(PrepareTest, UpperCaseDigestSignedAsSuchInstalls) {
    // The cast keeps the argument in the range that toupper accepts where char is signed.
    for (char& c : req_.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The digest's text has changed, so the signature made in the constructor no longer belongs to
    // this request.
    signer_.signRequest(req_);
    http_.replies[req_.url] = ok();
    EXPECT_EQ(run().error, "");
}

TEST_F(PrepareTest, RefusalsBeforeAnyConnection) {
    struct Case {
        const char* name;
        // Works on copies of the request and the keys, so one case does not affect the next.
        std::function<void(Request&, ReleaseKeys&)> change;
        std::string want;
    } cases[] = {
        {"no key configured", [](Request&, ReleaseKeys& k) { k.publicKey.clear(); },
         "更新程序未配置有效的发布公钥"},
        {"http", [](Request& r, ReleaseKeys&) { r.url = "http://releases.example/pkg.zip"; },
         "更新包必须使用 HTTPS 下载地址"},
        {"user before the host",
         [](Request& r, ReleaseKeys&) { r.url = "https://user@releases.example/pkg.zip"; },
         "更新包必须使用 HTTPS 下载地址"},
        {"no host", [](Request& r, ReleaseKeys&) { r.url = "https:///pkg.zip"; },
         "更新包必须使用 HTTPS 下载地址"},
        {"relative", [](Request& r, ReleaseKeys&) { r.url = "/pkg.zip"; },
         "更新包必须使用 HTTPS 下载地址"},
        {"bad signature", [](Request& r, ReleaseKeys&) { r.signature = std::string(88, 'A'); },
         "更新包签名无效，已停止更新"},
    };
    for (const Case& c : cases) {
        Request r = req_;
        ReleaseKeys keys = keys_;
        c.change(r, keys);
        // Signed after the change, so that a refused address is refused for its form and not for
        // an outdated signature.
        signer_.signRequest(r);
        // Set again because signing has just replaced it. The text is well-formed Base64 of 64
        // zero bytes, the length of an Ed25519 signature, so the refusal has to come from the
        // verification and not from decoding.
        if (std::string(c.name) == "bad signature") r.signature = std::string(86, 'A') + "==";
        // run() takes the keys from the fixture, so the changed ones are swapped in for the call
        // and out again after it.
        std::swap(keys, keys_);
        EXPECT_EQ(run(r).error, c.want) << c.name;
        std::swap(keys, keys_);
        // The refusal must come before a request is sent, and the next check asks the same of the
        // status lines.
        EXPECT_TRUE(http_.asked.empty()) << c.name;
        EXPECT_TRUE(lines_.empty()) << c.name;
    }
}

TEST_F(PrepareTest, SchemeLetterCaseDoesNotMatter) {
    req_.url = "HTTPS://releases.example/pkg.zip";
    signer_.signRequest(req_);
    // Replies are found by exact text, so the run succeeds only if the address is requested as
    // written, with its upper-case scheme.
    http_.replies[req_.url] = ok();
    EXPECT_EQ(run().error, "");
}

TEST_F(PrepareTest, RedirectRules) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, Reply>> replies;
        std::string want;
        // Addresses asked for, the first one included; a refused target is not among them.
        size_t requests;
    };
    const std::string a = req_.url;
    // The first case goes through the forms of Location: "/q" keeps the host, "r" replaces the
    // last part of "/q" and gives "/r", and "//r2.example/s" keeps just the scheme. Five requests
    // are the original and four redirects. In the second case the reply at "/5" is ready but must
    // not be fetched.
    const Case cases[] = {
        {"four redirects are followed",
         {{a, redirect("https://r1.example/p")},
          {"https://r1.example/p", redirect("/q")},
          {"https://r1.example/q", redirect("r")},
          {"https://r1.example/r", redirect("//r2.example/s")},
          {"https://r2.example/s", ok()}},
         "",
         5},
        {"the fifth is refused",
         {{a, redirect("https://r1.example/1")},
          {"https://r1.example/1", redirect("/2")},
          {"https://r1.example/2", redirect("/3")},
          {"https://r1.example/3", redirect("/4")},
          {"https://r1.example/4", redirect("/5")},
          {"https://r1.example/5", ok()}},
         "无法连接更新服务器，请检查网络后重试",
         5},
        {"to http is refused",
         {{a, redirect("http://r1.example/p")}},
         "无法连接更新服务器，请检查网络后重试",
         1},
        {"to a user is refused",
         {{a, redirect("https://u:p@r1.example/p")}},
         "无法连接更新服务器，请检查网络后重试",
         1},
    };
    for (const Case& c : cases) {
        http_.replies.clear();
        http_.asked.clear();
        // An earlier case may have unpacked the package there already.
        fs::remove_all(work_.path() / "new");
        for (const auto& [url, reply] : c.replies) http_.replies[url] = reply;
        EXPECT_EQ(run().error, c.want) << c.name;
        EXPECT_EQ(http_.asked.size(), c.requests) << c.name;
    }
}

TEST_F(PrepareTest, ServerAndSizeFailures) {
    Reply notFound;
    notFound.status = 404;
    notFound.pieces = {"not here"};
    Reply announcedTooLarge = ok();
    // 512 times 1048576 is 536870912, and this is one more. The body itself is small, so the
    // announced length alone must lead to the refusal.
    announcedTooLarge.headers = {{"Content-Length", "536870913"}};
    Reply cut = ok(4);
    // The header still announces the full size, while the last piece is missing.
    cut.pieces.pop_back();
    cut.failAfter = Error{apiclient::ErrorKind::UnexpectedEof, "GET: unexpected EOF"};
    Reply unknownLength = ok();
    unknownLength.headers.clear();
    // The head arrives, then no body before the time limit or the hang-up.
    Reply headThenTimeLimit = ok();
    // With no pieces the body callback is not called, so the status and headers in the response
    // are the sole sign that a reply began.
    headThenTimeLimit.pieces.clear();
    headThenTimeLimit.failAfter = Error::network("GET: deadline exceeded");
    Reply headThenHangUp = headThenTimeLimit;
    // Another kind of error from the same state; both must be reported as an interruption.
    headThenHangUp.failAfter = Error{apiclient::ErrorKind::UnexpectedEof, "GET: unexpected EOF"};
    // Two failures apply here, and the announced size must win over the broken exchange.
    Reply tooLargeThenTimeLimit = headThenTimeLimit;
    tooLargeThenTimeLimit.headers = {{"Content-Length", "536870913"}};
    struct Case {
        const char* name;
        std::optional<Reply> reply;  // none: nothing listens
        std::string want;
        // Text that the first status line must contain; when empty, the lines are not looked at.
        std::string firstLine;
    } cases[] = {
        {"nothing listens", std::nullopt, "无法连接更新服务器，请检查网络后重试", ""},
        {"404", notFound, "更新下载失败 (HTTP 404)", ""},
        {"announced over 512 MB", announcedTooLarge, "更新包超过 512 MB", ""},
        {"cut short", cut, "更新下载中断，请重试", "download"},
        {"head, then the time limit", headThenTimeLimit, "更新下载中断，请重试", ""},
        {"head, then hung up", headThenHangUp, "更新下载中断，请重试", ""},
        {"over 512 MB announced, then the time limit", tooLargeThenTimeLimit, "更新包超过 512 MB",
         ""},
        {"no length announced", unknownLength, "", R"("total":-1})"},
    };
    for (const Case& c : cases) {
        http_.replies.clear();
        // Clears the whole folder, since a run that was cut short may leave a partial download in
        // it.
        fs::remove_all(work_.path());
        fs::create_directories(work_.path());
        if (c.reply) http_.replies[req_.url] = *c.reply;
        EXPECT_EQ(run().error, c.want) << c.name;
        if (!c.firstLine.empty()) {
            // Has to be fatal, as the next check reads the first element.
            ASSERT_FALSE(lines_.empty()) << c.name;
            EXPECT_NE(lines_[0].find(c.firstLine), std::string::npos)
                << c.name << ": " << lines_[0];
        }
    }
}

TEST_F(PrepareTest, BodyOfExactlyTheLimitPassesOneMoreByteDoesNot) {
    fs_.discard = true;
    const std::string mib(1 << 20, 'z');
    Reply exact;
    exact.pieces = {mib};
    // 512 pieces of 1 MiB are exactly the limit. One string is served over and over, so the body
    // does not need that much memory. No length is announced, so the bytes received have to be
    // counted.
    exact.repeat = 512;
    Reply over = exact;
    // After 511 rounds, 511 MiB and 511 bytes have arrived, so the large piece of the last round
    // goes past the limit by 511 bytes.
    over.pieces = {mib, "+"};
    over.repeat = 512;  // 512 MiB and 512 bytes: the first extra byte stops it
    http_.replies[req_.url] = exact;
    Prepared p = run();
    // The whole body was taken: the package is then checked (and, never
    // written here, cannot be opened).
    EXPECT_NE(p.error, "更新包超过 512 MB");
    // Reaching this stage shows that the download was accepted in full.
    EXPECT_EQ(lines_.back(), R"({"stage":"verify"})");
    http_.replies[req_.url] = over;
    EXPECT_EQ(run().error, "更新包超过 512 MB");
}

TEST_F(PrepareTest, AFailedStatusWriteEndsTheRun) {
    // The third piece comes 200 ms after the first and would be reported as well, so a single line
    // shows that the run stopped at the failed write.
    http_.replies[req_.url] = ok(3);
    statusError_ = "write stdout: broken pipe";
    EXPECT_EQ(run().error, "write stdout: broken pipe");
    EXPECT_EQ(lines_.size(), 1u);
}

TEST(StatusLine, EscapesMarkupCharacters) {
    // Both sizes are 0 and are left out of the line, just as the empty error is in the next check.
    EXPECT_EQ(encodeStatusLine({"error", 0, 0, "<a> & b"}),
              "{\"stage\":\"error\",\"error\":\"\\u003ca\\u003e \\u0026 b\"}\n");
    EXPECT_EQ(encodeStatusLine({"download", 5, -1, ""}),
              "{\"stage\":\"download\",\"received\":5,\"total\":-1}\n");
}

TEST(ReadRequest, FirstValueWithinSixtyFourKiB) {
    auto from = [](std::string text) {
        size_t at = 0;
        // The reader owns a copy of the text and its position. The lambda is mutable so that the
        // position moves on between calls, and at the end take is 0, which signals the end of
        // input.
        return readRequest([text, at](char* buf, size_t n) mutable {
            const size_t take = std::min(n, text.size() - at);
            std::memcpy(buf, text.data() + at, take);
            at += take;
            return take;
        });
    };
    // Covers three things at once: keys in another letter case, an unknown member, and text after
    // the first value.
    auto r = from(R"({"parent":7,"VERSION":"1.0.7","extra":1} trailing)");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->parent, 7);
    EXPECT_EQ(r->version, "1.0.7");
    const std::string head = R"({"Parent":7,"Current":")";
    const std::string tail = "\"}";
    // Padded so that the whole text is exactly 65536 bytes long.
    const std::string fits = head + std::string(65536 - head.size() - tail.size(), 'x') + tail;
    EXPECT_TRUE(from(fits));
    // A single space after the JSON is enough to refuse it, because the limit applies to the input
    // and not to the value.
    EXPECT_FALSE(from(fits + " "));
    // A number given as a string is a wrong type and is not converted.
    EXPECT_FALSE(from(R"({"Parent":"7"})"));
    EXPECT_FALSE(from("not json"));
}

TEST(Sender, OnlyTheParentsWholeIdIsAccepted) {
    // Adding or subtracting 2^32 leaves the low 32 bits at 4242, so a comparison on those alone
    // would accept both. The largest id checks that 0xffffffff is widened as a positive number and
    // does not turn into -1.
    struct Case {
        const char* name;
        int64_t claimed;
        uint32_t parent;
        bool want;
    } cases[] = {
        {"the parent", 4242, 4242, true},
        {"another process", 4243, 4242, false},
        {"plus 2^32", 4242 + (int64_t(1) << 32), 4242, false},
        {"minus 2^32", 4242 - (int64_t(1) << 32), 4242, false},
        {"none claimed", 0, 4242, false},
        {"parent unknown", 0, 0, false},
        {"largest id", 0xffffffffLL, 0xffffffffu, true},
    };
    for (const Case& c : cases) EXPECT_EQ(fromParent(c.claimed, c.parent), c.want) << c.name;
}

TEST(Readiness, TrimsAndCutsAtTheLineOrTheLimit) {
    // The cut at the line feed leaves a space and a carriage return at the end, which the trimming
    // then removes.
    EXPECT_EQ(readinessText("  QuorvexReady:1.0.7 \r\nmore"), "QuorvexReady:1.0.7");
    // No line feed and no white space here, so the length limit alone decides.
    EXPECT_EQ(readinessText(std::string(200, 'x')), std::string(128, 'x'));
}

}  // namespace
}  // namespace qv::winupdate
