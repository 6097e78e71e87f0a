// The temp folder follows TMPDIR; the file is created afresh, never through
// a link left under its name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "internal/danmaku/script_file.h"

namespace qv::danmaku {
namespace {

// Each test gets its own temp root, and TMPDIR points at it while the test runs, so the exact
// paths and file numbers expected below cannot collide with files already on the machine.
class TempFolder : public testing::Test {
  protected:
    void SetUp() override {
        const char* old = std::getenv("TMPDIR");
        hadTmp = old != nullptr;
        // The value is copied because the pointer from getenv may stop being valid once setenv
        // changes the variable.
        if (hadTmp) oldTmp = old;
        char tmpl[] = "/tmp/qv-dm-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        base = tmpl;
        // The trailing slash is deliberate: the expected folder has a single slash before its
        // name, so the join must not double it.
        setenv("TMPDIR", (base + "/").c_str(), 1);
    }
    void TearDown() override {
        if (hadTmp) {
            setenv("TMPDIR", oldTmp.c_str(), 1);
        } else {
            // A variable that was absent is removed again, since an empty TMPDIR is not the same
            // as none.
            unsetenv("TMPDIR");
        }
        std::string cmd = "rm -rf '" + base + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string base;
    std::string oldTmp;
    bool hadTmp = false;
};

TEST_F(TempFolder, WritesUnderTmpdir) {
    EXPECT_EQ(scriptFolder(), base + "/quorvex-danmaku");
    std::string path;
    // An empty return value means success; the path comes back through the last argument.
    ASSERT_EQ(writeScriptFile("[Script Info]\n", 42, path), "");
    EXPECT_EQ(path, base + "/quorvex-danmaku/dm-42.ass");
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "[Script Info]");
    struct stat st;
    ASSERT_EQ(stat((base + "/quorvex-danmaku").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(TempFolder, NeverWritesThroughALink) {
    // The folder exists beforehand so that the link can be planted in it.
    ASSERT_EQ(mkdir((base + "/quorvex-danmaku").c_str(), 0755), 0);
    const std::string victim = base + "/victim";
    { std::ofstream(victim) << "keep"; }
    ASSERT_EQ(symlink(victim.c_str(), (base + "/quorvex-danmaku/dm-7.ass").c_str()), 0);
    std::string path;
    ASSERT_EQ(writeScriptFile("script", 7, path), "");
    // Name 7 is taken by the link, so the number moves on to 8 and the link's target keeps its
    // text.
    EXPECT_EQ(path, base + "/quorvex-danmaku/dm-8.ass");
    std::ifstream in(victim);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "keep");
}

TEST_F(TempFolder, FolderThatCannotBeMade) {
    { std::ofstream(base + "/quorvex-danmaku") << "a file"; }
    std::string path;
    EXPECT_EQ(writeScriptFile("x", 1, path), "mkdir " + base + "/quorvex-danmaku: Not a directory");
}

}  // namespace
}  // namespace qv::danmaku
