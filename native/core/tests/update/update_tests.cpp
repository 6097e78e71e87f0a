#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "internal/winupdate/records.h"
#include "native/core/qv_core.h"
#include "native/core/update_launcher.h"
#include "tests/support/test_env.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using qv::core::update::VersionRecord;
using qv::testenv::setEnv;
using qv::winupdate::Status;

// ---- records ---------------------------------------------------------------

TEST(UpdateRequest, BuiltFromTheVersionRecord) {
    struct Case {
        const char* name;
        VersionRecord v;
        std::string wantUrl, wantSha, wantSig;
    };
    const Case cases[] = {
        {"update_url trimmed",
         {"1.0.7", "https://x/page", "  https://x/p.zip\t", "ab", "s"},
         "https://x/p.zip",
         "ab",
         "s"},
        {"blank update_url uses downlink",
         {"1.0.7", " https://x/page ", "   ", "ab", "s"},
         " https://x/page ",
         "ab",
         "s"},
        {"checksum and signature trimmed",
         {"1.0.7", "", "u", "  ab12 \n", "\tsig "},
         "u",
         "ab12",
         "sig"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = qv::core::update::buildRequest(c.v, 4242);
        EXPECT_EQ(r.parent, 4242);
        EXPECT_EQ(r.current, "1.0.6");
        EXPECT_EQ(r.version, "1.0.7");
        EXPECT_EQ(r.url, c.wantUrl);
        EXPECT_EQ(r.sha256, c.wantSha);
        EXPECT_EQ(r.signature, c.wantSig);
    }
}

TEST(UpdateRequest, EncodedWithFieldNamesInOrderAndNoLineFeed) {
    qv::winupdate::Request r{12, "1.0.6", "1.0.7", "https://x/p.zip", "ab", "sig"};
    EXPECT_EQ(
        qv::winupdate::encodeRequest(r),
        R"({"Parent":12,"Current":"1.0.6","Version":"1.0.7","URL":"https://x/p.zip","SHA256":"ab","Signature":"sig"})");
    auto back = qv::winupdate::decodeRequest(R"({"parent":12,"version":"1.0.7","url":"u"})");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->parent, 12);
    EXPECT_EQ(back->url, "u");
}

TEST(UpdateStatus, Codec) {
    struct Case {
        const char* name;
        const char* text;
        bool ok;
        Status want;
    };
    const Case cases[] = {
        {"download with counts",
         R"({"stage":"download","received":1048576,"total":52428800})",
         true,
         {"download", 1048576, 52428800, ""}},
        {"unknown members dropped",
         R"({"stage":"verify","extra":[1,2],"received":0})",
         true,
         {"verify", 0, 0, ""}},
        {"unknown total",
         R"({"stage":"download","received":5,"total":-1})",
         true,
         {"download", 5, -1, ""}},
        {"error text",
         R"({"stage":"error","error":"\u003cfail\u003e"})",
         true,
         {"error", 0, 0, "<fail>"}},
        {"stage of the wrong type", R"({"stage":5})", false, {}},
        {"not an object", R"([1,2])", false, {}},
        {"not JSON", "download", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = qv::winupdate::decodeStatus(c.text);
        ASSERT_EQ(s.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(*s, c.want);
        }
    }
    EXPECT_EQ(qv::winupdate::encodeStatus({"download", 0, 0, ""}), R"({"stage":"download"})");
    EXPECT_EQ(qv::winupdate::encodeStatus({"download", 1048576, 52428800, ""}),
              R"({"stage":"download","received":1048576,"total":52428800})");
}

// Read as strictly as the bootstrap's version record.
TEST(UpdateRecord, VersionRecordShapeIsChecked) {
    struct Case {
        const char* name;
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"a whole record",
         R"({"version":"1.0.7","title":"t","content":"c","downlink":"https://d","must":1,)"
         R"("domain":"https://a","update_url":"https://u","sha256":"s","signature":"g"})",
         true},
        {"members null or absent", R"({"version":"1.0.7","must":null,"title":null})", true},
        {"unknown members", R"({"version":"1.0.7","extra":[1]})", true},
        {"not JSON", "", false},
        {"not an object", "[]", false},
        {"version a number", R"({"version":7})", false},
        {"must a text", R"({"must":"yes"})", false},
        {"must with a fraction", R"({"version":"1.0.7","must":1.5})", false},
        {"must beyond 64 bits", R"({"version":"1.0.7","must":18446744073709551615})", false},
        {"must a flag", R"({"version":"1.0.7","must":true})", false},
        {"title a number", R"({"version":"1.0.7","title":1})", false},
        {"domain an object", R"({"version":"1.0.7","domain":{}})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qv::core::update::parseVersionRecord(c.text).has_value(), c.ok);
    }
    auto v = qv::core::update::parseVersionRecord(
        R"({"version":"1.0.7","downlink":"d","update_url":"u","sha256":"s","signature":"g"})");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->version, "1.0.7");
    EXPECT_EQ(v->downlink, "d");
    EXPECT_EQ(v->updateUrl, "u");
    EXPECT_EQ(v->sha256, "s");
    EXPECT_EQ(v->signature, "g");
}

// ---- the status stream, with an in-memory updater ---------------------------

class ScriptedUpdater final : public qv::core::update::UpdaterProcess {
  public:
    ScriptedUpdater(std::deque<std::string> chunks, bool* waited)
        : chunks_(std::move(chunks)), waited_(waited) {}
    bool read(std::string& out) override {
        if (chunks_.empty()) return false;
        out += chunks_.front();
        chunks_.pop_front();
        return true;
    }
    void wait() override { *waited_ = true; }

  private:
    std::deque<std::string> chunks_;
    bool* waited_;
};

class ScriptedPlatform final : public qv::core::update::UpdatePlatform {
  public:
    std::optional<std::string> exe = std::string("C:\\Program Files\\Quorvex\\QuorvexNative.exe");
    std::deque<std::string> chunks;
    std::string startError;  // non-empty: the start fails with it
    std::string input;       // what the updater was given
    int starts = 0;
    bool waited = false;

    std::optional<std::string> executablePath() override { return exe; }
    int64_t processId() override { return 777; }
    std::unique_ptr<qv::core::update::UpdaterProcess> startUpdater(const std::string&,
                                                                   const std::string& in,
                                                                   std::string& err) override {
        ++starts;
        input = in;
        if (!startError.empty()) {
            err = startError;
            return nullptr;
        }
        return std::make_unique<ScriptedUpdater>(chunks, &waited);
    }
};

struct StreamCase {
    const char* name;
    std::deque<std::string> chunks;
    std::string wantError;
    std::vector<std::string> wantStages;
};

TEST(UpdateStream, EachLineBecomesTheStatusUntilReadyOrError) {
    const StreamCase cases[] = {
        {"download then ready",
         {"{\"stage\":\"download\",\"received\":1,\"total\":2}\n{\"stage\":\"ver", "ify\"}\n",
          "{\"stage\":\"ready\"}\n", "{\"stage\":\"download\"}\n"},
         "",
         {"download", "verify", "ready"}},
        {"error line ends it", {"{\"stage\":\"error\",\"error\":\"x\"}\n"}, "", {"error"}},
        {"stream ends before ready",
         {"{\"stage\":\"download\"}\n"},
         "更新程序已退出，请重试",
         {"download"}},
        {"silent exit", {}, "更新程序已退出，请重试", {}},
        {"garbage", {"hello\n{\"stage\":\"ready\"}\n"}, "更新程序已退出，请重试", {}},
        {"last line without line feed", {"{\"stage\":\"ready\"}"}, "", {"ready"}},
        {"blank lines skipped", {"\r\n\n{\"stage\":\"ready\"}\r\n"}, "", {"ready"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPlatform p;
        p.chunks = c.chunks;
        std::vector<std::string> stages;
        std::string err = qv::core::update::runUpdater(
            p, VersionRecord{"1.0.7", "", "https://x/p.zip", "ab", "sig"},
            [&](const Status& s) { stages.push_back(s.stage); });
        EXPECT_EQ(err, c.wantError);
        EXPECT_EQ(stages, c.wantStages);
        EXPECT_TRUE(p.waited) << "the launcher waits for the updater to end";
        EXPECT_EQ(
            p.input,
            R"({"Parent":777,"Current":"1.0.6","Version":"1.0.7","URL":"https://x/p.zip","SHA256":"ab","Signature":"sig"})");
    }
}

TEST(UpdateStream, ProgramFileNameIsCheckedBeforeAnythingStarts) {
    struct Case {
        const char* name;
        std::optional<std::string> exe;
        bool accepted;
    };
    const Case cases[] = {
        {"own name", std::string("D:\\q\\QuorvexNative.exe"), true},
        {"letter case differs", std::string("D:\\q\\quorvexnative.EXE"), true},
        {"other name", std::string("D:\\q\\other.exe"), false},
        {"name as a folder", std::string("D:\\QuorvexNative.exe\\x.exe"), false},
        {"no path", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPlatform p;
        p.exe = c.exe;
        p.chunks = {"{\"stage\":\"ready\"}\n"};
        std::string err = qv::core::update::runUpdater(p, VersionRecord{}, [](const Status&) {});
        if (c.accepted) {
            EXPECT_EQ(err, "");
            EXPECT_EQ(p.starts, 1);
        } else {
            EXPECT_EQ(err, "请使用原文件名 QuorvexNative.exe 启动客户端");
            EXPECT_EQ(p.starts, 0);
        }
    }
}

TEST(UpdateStream, StartFailureTextIsReturned) {
    ScriptedPlatform p;
    p.startError = "无法启动 Updater.exe，请检查安装目录";
    EXPECT_EQ(qv::core::update::runUpdater(p, VersionRecord{}, [](const Status&) {}),
              "无法启动 Updater.exe，请检查安装目录");
}

TEST(UpdateExports, StatusIsNullBeforeAnyStartThenTheCurrentStatus) {
    char* s = qv_update_status();
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "null");
    qv_free(s);
    qv_update_start(nullptr);
    s = qv_update_status();
    EXPECT_STREQ(s, R"({"stage":"error","error":"版本信息无效"})");
    qv_free(s);
}

// ---- processes ---------------------------------------------------------------

std::string hostDir() { return QV_UPDATE_HOST_DIR; }

#ifdef _WIN32
std::string windowsPath(std::string p) {
    if (!p.empty() && p[0] == '/') p = "Z:" + p;
    for (char& ch : p) {
        if (ch == '/') ch = '\\';
    }
    return p;
}
#define popen _popen
#define pclose _pclose
#else
std::string windowsPath(std::string p) { return p; }
#endif

std::string capture(const std::string& exe, const std::string& args) {
    std::string cmd = "\"" + windowsPath(exe) + "\" " + args;
#ifdef _WIN32
    cmd = "\"" + cmd + "\"";  // cmd /c strips one outer pair of quotes
#endif
    FILE* f = popen(cmd.c_str(), "r");
    if (f == nullptr) return "<popen failed>";
    std::string out;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
    out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
    return out;
}

TEST(UpdateReady, AnswersOnlyWhenStartedByTheUpdaterAndOnlyOnce) {
    struct Case {
        const char* name;
        const char* ack;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"unset", nullptr, "child sees ack: (none)\n"},
        {"zero", "0", "child sees ack: 0\n"},
        {"eleven", "11", "child sees ack: 11\n"},
        {"one", "1", "QuorvexReady:1.0.6\nchild sees ack: (none)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setEnv("QUORVEX_UPDATE_ACK", c.ack ? c.ack : "");  // "" removes it
        EXPECT_EQ(capture(hostDir() + "/" + QV_UPDATE_HOST_NAME, "ack"), c.want);
    }
    setEnv("QUORVEX_UPDATE_ACK", "");
}

#ifdef _WIN32
// Whole launches: the host stands in for QuorvexNative.exe, the scripted
// Updater.exe beside it reads the request and answers as its mode says.
TEST(UpdateLaunch, RunsTheUpdaterBesideTheProgram) {
    struct Case {
        const char* name;
        const char* folder;
        const char* exe;
        const char* mode;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"happy path", "good", "QuorvexNative.exe", "happy",
         "{\"stage\":\"download\"}\n"
         "{\"stage\":\"download\",\"received\":1048576,\"total\":52428800}\n"
         "{\"stage\":\"verify\"}\n{\"stage\":\"ready\"}\n"},
        {"name in other letter case", "case", "quorvexnative.EXE", "happy",
         "{\"stage\":\"download\"}\n"
         "{\"stage\":\"download\",\"received\":1048576,\"total\":52428800}\n"
         "{\"stage\":\"verify\"}\n{\"stage\":\"ready\"}\n"},
        {"updater reports an error", "good", "QuorvexNative.exe", "error",
         "{\"stage\":\"download\"}\n"
         "{\"stage\":\"download\",\"received\":1048576,\"total\":52428800}\n"
         "{\"stage\":\"error\",\"error\":\"已有更新正在进行，请稍后重试\"}\n"},
        {"silent exit", "good", "QuorvexNative.exe", "silent",
         "{\"stage\":\"download\"}\n{\"stage\":\"error\",\"error\":\"更新程序已退出，请重试\"}\n"},
        {"garbage output", "good", "QuorvexNative.exe", "garbage",
         "{\"stage\":\"download\"}\n{\"stage\":\"error\",\"error\":\"更新程序已退出，请重试\"}\n"},
        {"other program name", "other", "other.exe", "happy",
         "{\"stage\":\"download\"}\n"
         "{\"stage\":\"error\",\"error\":\"请使用原文件名 QuorvexNative.exe 启动客户端\"}\n"},
        {"no updater", "missing", "QuorvexNative.exe", "happy",
         "{\"stage\":\"download\"}\n"
         "{\"stage\":\"error\",\"error\":\"无法启动 Updater.exe，请检查安装目录\"}\n"},
    };
    std::string dump = windowsPath(hostDir() + "/request.json");
    setEnv("QV_FAKE_UPDATER_DUMP", dump);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(dump.c_str());
        setEnv("QV_FAKE_UPDATER_MODE", c.mode);
        std::string out = capture(hostDir() + "/layout/" + c.folder + "/" + c.exe, "update");
        // The host polls, so a status can be replaced before it looks: what it
        // saw must be the expected sequence with some lines possibly missed,
        // ending in the same final status.
        auto lines = [](const std::string& text) {
            std::vector<std::string> v;
            std::istringstream in(text);
            for (std::string l; std::getline(in, l);) v.push_back(l);
            return v;
        };
        auto seen = lines(out), want = lines(c.want);
        ASSERT_FALSE(seen.empty()) << out;
        EXPECT_EQ(seen.back(), want.back()) << out;
        size_t w = 0;
        for (const auto& l : seen) {
            while (w < want.size() && want[w] != l) ++w;
            EXPECT_LT(w, want.size()) << "unexpected or out-of-order status: " << l;
        }
    }
    // The updater got the request as the only thing on its input.
    setEnv("QV_FAKE_UPDATER_MODE", "happy");
    capture(hostDir() + "/layout/good/QuorvexNative.exe", "update");
    std::ifstream in(dump, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_NE(
        got.str().find(
            R"("Current":"1.0.6","Version":"1.0.7","URL":"https://example.invalid/pkg.zip","SHA256":"abc","Signature":"sig"})"),
        std::string::npos)
        << got.str();
    EXPECT_EQ(got.str().back(), '}');
}
#endif

}  // namespace
