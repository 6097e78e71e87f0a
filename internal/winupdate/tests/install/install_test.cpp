// Install and rollback on a scratch program folder: what ends up on disk,
// and the message, for each way a step or the confirmation can fail.
#include "internal/winupdate/install.h"

#include <gtest/gtest.h>

#include <map>

#ifdef _WIN32
#include <windows.h>
#endif

#include "internal/winupdate/unpack.h"
#include "tests/support/test_env.h"

namespace qv::winupdate {
namespace {

using testenv::readBytes;
using testenv::TempDir;
using testenv::writeBytes;

// The real file system, with the n-th call of one operation failing.
class FaultyFileSystem final : public FileSystem {
  public:
    std::string failOp;  // "rename", "remove", "mkdir", "examine"
    int failAt = 0;      // 1-based call of failOp that fails; 0: none
    std::function<void(const fs::path&, const fs::path&)> beforeRename;

    Examined examine(const fs::path& p) override {
        // The kind returned here carries no meaning; a caller has to look at the error first.
        if (hit("examine")) return {EntryKind::Missing, "examine " + pathText(p) + ": injected"};
        return real().examine(p);
    }
    std::string createDirectories(const fs::path& p) override {
        if (hit("mkdir")) return "mkdir " + pathText(p) + ": injected";
        return real().createDirectories(p);
    }
    std::string rename(const fs::path& from, const fs::path& to) override {
        if (beforeRename) beforeRename(from, to);
        // An injected failure returns before the real call, so the disk stays as it was, as with a
        // rename that the system refuses.
        if (hit("rename")) return "rename " + pathText(from) + ": injected";
        return real().rename(from, to);
    }
    std::string remove(const fs::path& p) override {
        if (hit("remove")) return "remove " + pathText(p) + ": injected";
        return real().remove(p);
    }
    std::unique_ptr<WriteFile> createExclusive(const fs::path& p, std::string& err) override {
        return real().createExclusive(p, err);
    }
    std::unique_ptr<ReadFile> openRead(const fs::path& p, std::string& err) override {
        return real().openRead(p, err);
    }

  private:
    static FileSystem& real() { return systemFileSystem(); }
    // Counts only calls of the chosen operation and fails on equality, so a single call fails and
    // later ones work again. The count is 1 at the first call, which is why a failAt of 0 never
    // matches.
    bool hit(const std::string& op) {
        if (op != failOp) return false;
        return ++calls_[op] == failAt;
    }
    std::map<std::string, int> calls_;
};

// The name list of a complete package, in manifest order.
const std::vector<std::string> kAll(kManifest.begin(), kManifest.end());

// A link to a folder; false where the system cannot make one (Wine 8 says
// it made one and makes nothing).
bool makeFolderLink(const fs::path& target, const fs::path& link) {
#ifdef _WIN32
    CreateSymbolicLinkW(
        link.c_str(), target.c_str(),
        SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    // The link call's own result is not used; whether an entry now exists under that name decides.
    return GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
    std::error_code ec;
    fs::create_directory_symlink(target, link, ec);
    return !ec;
#endif
}

class InstallTest : public ::testing::Test {
  public:
    fs::path program() const { return root_.path() / "program"; }
    // Lies inside the program folder, so removing program() clears it too, and programFiles() has
    // to leave it out.
    fs::path work() const { return program() / ".qv-update-test"; }

    // An installed program of four old files and a work folder with the new ones.
    void oldAndNew(const std::vector<std::string>& newNames = kAll, bool withOld = true) {
        for (auto name : kManifest) {
            // Each file's content names its origin and its path, so a file that is stale or in the
            // wrong place shows up in a comparison.
            if (withOld) writeBytes(joinName(program(), name), "old " + std::string(name));
        }
        for (const std::string& name : newNames) {
            writeBytes(joinName(work() / "new", name), "new " + name);
        }
        // Needed when newNames is empty, as no file write has then created the work folder.
        fs::create_directories(work());
    }
    // Maps relative path to content for the files under program(). Folders are left out, so ones
    // that an install created and a rollback kept do not count as a difference.
    std::map<std::string, std::string> programFiles() const {
        std::map<std::string, std::string> out;
        for (auto& e : fs::recursive_directory_iterator(program())) {
            // Forward slashes on both systems, to match the manifest's names.
            const std::string rel = e.path().lexically_relative(program()).generic_string();
            // rfind with position 0 tests for a prefix: it skips the work folder and what lies
            // below it, backups included.
            if (rel.rfind(".qv-update-", 0) == 0 || e.is_directory()) continue;
            out[rel] = readBytes(e.path());
        }
        return out;
    }
    std::map<std::string, std::string> oldFiles() const {
        std::map<std::string, std::string> out;
        for (auto name : kManifest) out[std::string(name)] = "old " + std::string(name);
        return out;
    }
    // Runs install() with a confirmation that records the path it was given and returns
    // confirmError; an empty text means the new program was confirmed.
    InstallResult installAll(FileSystem& fs, const std::string& confirmError = "",
                             const std::vector<std::string>& names = kAll) {
        return install(fs, program(), work(), names, [&](const fs::path& p) {
            confirmed_ = p;
            return confirmError;
        });
    }

    TempDir root_;
    fs::path confirmed_;
};

TEST_F(InstallTest, ReplacesEveryFileAndKeepsBackups) {
    oldAndNew();
    InstallResult r = installAll(systemFileSystem());
    EXPECT_EQ(r.error, "");
    // Confirmation is asked for the program at its final place, not for the copy in the work
    // folder.
    EXPECT_EQ(confirmed_, program() / "QuorvexNative.exe");
    for (auto name : kManifest) {
        EXPECT_EQ(readBytes(joinName(program(), name)), "new " + std::string(name));
    }
    // The number in a backup's name is the file's position in the list: 0 for the first name, 3
    // for the fourth.
    EXPECT_EQ(readBytes(work() / "backup-0"), "old QuorvexNative.exe");
    EXPECT_EQ(readBytes(work() / "backup-3"), "old mpv/mpv/fonts.conf");
}

TEST_F(InstallTest, ProgramOnlyPackageReplacesOnlyTheProgram) {
    oldAndNew({"QuorvexNative.exe"});
    EXPECT_EQ(installAll(systemFileSystem(), "", {"QuorvexNative.exe"}).error, "");
    // The three files that the package does not name must keep their old content.
    auto want = oldFiles();
    want["QuorvexNative.exe"] = "new QuorvexNative.exe";
    EXPECT_EQ(programFiles(), want);
}

TEST_F(InstallTest, FirstInstallRollbackDeletesNewFilesAndKeepsFolders) {
    // With no old files there is nothing to back up, so undoing the install means deleting what it
    // put there.
    oldAndNew(kAll, /*withOld=*/false);
    fs::create_directories(program());
    InstallResult r = installAll(systemFileSystem(), "新版启动失败或版本号不匹配");
    EXPECT_EQ(r.error, "更新失败，已恢复旧版本：新版启动失败或版本号不匹配");
    EXPECT_FALSE(r.restoreFailed);
    EXPECT_TRUE(programFiles().empty());
    // The folder was created by the install and stays after the rollback, although it is empty by
    // then.
    EXPECT_TRUE(fs::is_directory(program() / "mpv" / "mpv"));
}

TEST_F(InstallTest, FailuresPutTheOldFilesBack) {
    struct Case {
        const char* name;
        // Runs after the old and new files are in place; a null function leaves them alone.
        std::function<void(InstallTest&)> sabotage;  // before the install
        std::string failOp;
        int failAt;
        std::string confirmError;
        std::vector<std::string> names;
        std::string want;  // the whole message; {program} stands for the folder
    };
    const std::string mpvDir = pathText(program() / "mpv");
    // Each file takes two renames, first to its backup and then from the work folder: 1 and 2 for
    // the program, 3 and 4 for the logo, 5 and 6 for mpv.exe, 7 and 8 for fonts.conf. So rename 6
    // moves the third new file and rename 3 backs up the second. The third mkdir is the one for
    // mpv, and the second examine is the one for the logo.
    const Case cases[] = {
        {"confirmation fails", nullptr, "", 0, "新版启动失败或版本号不匹配", kAll,
         "更新失败，已恢复旧版本：新版启动失败或版本号不匹配"},
        {"sub-folder is a file",
         [](InstallTest& t) {
             fs::remove_all(t.program() / "mpv");
             writeBytes(t.program() / "mpv", "a file");
         },
         "", 0, "", kAll, "更新失败，已恢复旧版本：资源目录无效：" + mpvDir},
        {"sub-folder is a link out of the folder",
         [](InstallTest& t) {
             fs::remove_all(t.program() / "mpv");
             // Lies outside program(), so it outlives the clean-up between cases and can be looked
             // at after each later one.
             fs::create_directories(t.root_.path() / "elsewhere");
             if (!makeFolderLink(t.root_.path() / "elsewhere", t.program() / "mpv")) {
                 // A plain file leads to the same message as a link, so the case holds where links
                 // cannot be made.
                 writeBytes(t.program() / "mpv", "no links here: a file stands in");
             }
         },
         "", 0, "", kAll, "更新失败，已恢复旧版本：资源目录无效：" + mpvDir},
        {"target is a folder",
         [](InstallTest& t) {
             // A folder cannot be made under a name that a file still holds, so the old logo goes
             // first.
             fs::remove(t.program() / "logo_lumavo.png");
             fs::create_directories(t.program() / "logo_lumavo.png");
         },
         "", 0, "", kAll, "更新失败，已恢复旧版本：不能替换：logo_lumavo.png"},
        {"names out of order",
         nullptr,
         "",
         0,
         "",
         {"QuorvexNative.exe", "mpv/mpv.exe"},
         "更新失败，已恢复旧版本：无效的更新文件名"},
        {"a name outside the manifest",
         nullptr,
         "",
         0,
         "",
         {"QuorvexNative.exe", "../evil.png"},
         "更新失败，已恢复旧版本：无效的更新文件名"},
        {"moving the third new file fails", nullptr, "rename", 6, "", kAll,
         "更新失败，已恢复旧版本：rename " + pathText(work() / "new" / "mpv" / "mpv.exe") +
             ": injected"},
        {"backing up the second file fails", nullptr, "rename", 3, "", kAll,
         "更新失败，已恢复旧版本：rename " + pathText(program() / "logo_lumavo.png") +
             ": injected"},
        {"creating a folder fails", nullptr, "mkdir", 3, "", kAll,
         "更新失败，已恢复旧版本：mkdir " + pathText(program() / "mpv") + ": injected"},
        {"examining fails", nullptr, "examine", 2, "", kAll,
         "更新失败，已恢复旧版本：examine " + pathText(program() / "logo_lumavo.png") +
             ": injected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the case before left behind, such as a file or link in place of mpv.
        fs::remove_all(program());
        oldAndNew();
        auto before = oldFiles();
        if (c.sabotage) {
            c.sabotage(*this);
            // Sabotage changes the folder itself, so the state to return to is the one right after
            // it, not the four old files.
            before = programFiles();
        }
        // A new object for each case starts the call counts from zero again.
        FaultyFileSystem faulty;
        faulty.failOp = c.failOp;
        faulty.failAt = c.failAt;
        InstallResult r = installAll(faulty, c.confirmError, c.names);
        EXPECT_EQ(r.error, c.want);
        EXPECT_FALSE(r.restoreFailed);
        EXPECT_EQ(programFiles(), before);
        // Nothing went through the link.
        const fs::path elsewhere = root_.path() / "elsewhere";
        // Before the link case has run the folder does not exist; afterwards it must still be
        // empty.
        EXPECT_TRUE(!fs::exists(elsewhere) || fs::is_empty(elsewhere));
    }
}

TEST_F(InstallTest, BadListsChangeNothing) {
    oldAndNew();
    // An empty list, and one of five names where the manifest has four. The message has no part
    // about restoring, because the lists are refused before a file is touched.
    for (const auto& names :
         {std::vector<std::string>{}, std::vector<std::string>{"a", "b", "c", "d", "e"}}) {
        InstallResult r = installAll(systemFileSystem(), "", names);
        EXPECT_EQ(r.error, "无效的更新文件列表");
        EXPECT_EQ(programFiles(), oldFiles());
    }
}

TEST_F(InstallTest, FailedRestoreKeepsTheBackupsAndSaysWhere) {
    oldAndNew();
    FaultyFileSystem faulty;
    faulty.failOp = "rename";
    faulty.failAt = 9;  // 8 renames install, the first restore fails
    InstallResult r = installAll(faulty, "新版启动失败或版本号不匹配");
    // This flag separates a broken rollback from a failed install that was undone, where it stays
    // false.
    EXPECT_TRUE(r.restoreFailed);
    // The restore starts with the last file, so the rename that fails is that of backup-3. The
    // message gives the cause first, then the folder to keep.
    EXPECT_EQ(r.error, "新版启动失败或版本号不匹配；恢复旧版本失败，请保留备份目录 " +
                           pathText(work()) + "：rename " + pathText(work() / "backup-3") +
                           ": injected");
    EXPECT_EQ(readBytes(work() / "backup-3"), "old mpv/mpv/fonts.conf");
    // Only rename 9 fails, so this shows that the rollback goes on to the other files after one
    // could not be restored.
    EXPECT_EQ(readBytes(program() / "QuorvexNative.exe"), "old QuorvexNative.exe");
}

}  // namespace
}  // namespace qv::winupdate
