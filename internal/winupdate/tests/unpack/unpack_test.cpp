// Unpack against real archives: the manifest, entry kinds, sizes, the hash
// and the program-file check, and that nothing is written outside the
// destination or under a name taken from the archive.
#include "internal/winupdate/unpack.h"

#include <gcrypt.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>

#include "internal/apiclient/crypto.h"
#include "tests/support/test_env.h"

namespace qv::winupdate {
namespace {

using testenv::readBytes;
using testenv::TempDir;

// Runs unpack on archives that a Python script builds once for the whole suite, and compares the
// error text, the names returned and the files on disk. The packages in dir_ are shared and only
// read, while each test writes to its own scratch folder out_. run() unpacks into "new" below that
// folder, so written() also sees files that land beside the destination. Tests that loop over
// cases call fresh() before each run, since leftovers of one case would make the next one fail.
class UnpackTest : public ::testing::Test {
  protected:
    // A failed script fails the suite here, before any test looks for a package that was not made.
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        const std::string cmd =
            "python3 '" QV_MAKE_PACKAGES "' '" + testenv::utf8Of(dir_->path()) + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    static void TearDownTestSuite() { delete dir_; }

    static fs::path package(const std::string& name) { return dir_->path() / (name + ".zip"); }
    static std::string sha256Of(const fs::path& p) {
        return apiclient::crypto::hexLower(apiclient::crypto::sha256(readBytes(p)));
    }

    // An empty sha means the package's real hash, so tests that aren't about the hash get past
    // that check. An empty digest text can't be tested through this helper for the same reason.
    UnpackResult run(const std::string& name, std::string sha = "", uint64_t budget = kSizeLimit) {
        if (sha.empty()) sha = sha256Of(package(name));
        std::string err;
        auto file = systemFileSystem().openRead(package(name), err);
        EXPECT_TRUE(file) << err;
        // EXPECT_TRUE records the failure but goes on, so this return keeps the null file from
        // being dereferenced below.
        if (!file) return {};
        return unpack(systemFileSystem(), *file, sha, out_->path() / "new", budget);
    }

    // Every file under the scratch folder, relative, with forward slashes.
    std::set<std::string> written() const {
        std::set<std::string> out;
        for (auto& e : fs::recursive_directory_iterator(out_->path())) {
            // Folders are left out because unpack creates them itself, such as "new" and "mpv";
            // only files count as output.
            if (!e.is_directory())
                out.insert(e.path().lexically_relative(out_->path()).generic_string());
        }
        return out;
    }

    // The new folder is made before the old one is released, so the two can't share a path.
    void fresh() { out_ = std::make_unique<TempDir>(); }

    static inline TempDir* dir_ = nullptr;
    std::unique_ptr<TempDir> out_ = std::make_unique<TempDir>();
};

TEST_F(UnpackTest, GoodPackagesExtractTheirManifestFiles) {
    struct Case {
        const char* package;
        size_t files;
    } cases[] = {
        {"full", 4},        {"full-stored", 4},   {"program-only", 1},
        {"zipcli-full", 4}, {"zipcli-stored", 4}, {"plain-writestr", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.package);
        fresh();
        UnpackResult r = run(c.package);
        ASSERT_EQ(r.error, "");
        // unpack walks kManifest in order, so a package of one file must give exactly the first
        // name, and a full one all four in manifest order.
        std::vector<std::string> want(kManifest.begin(), kManifest.begin() + c.files);
        EXPECT_EQ(r.names, want);
        for (const std::string& name : want) {
            EXPECT_EQ(readBytes(out_->path() / "new" / name),
                      readBytes(dir_->path() / "files" / name))
                << name;
        }
        EXPECT_EQ(written().size(), c.files);
    }
}

TEST_F(UnpackTest, BadPackagesFailWithTheirText) {
    // The entry count is judged before any name, so two, three, five or no entries give the count
    // text whatever they hold. A single entry is taken as a program-only package and must be
    // QuorvexNative.exe. After that the text belongs to the first manifest file that fails, not to
    // the first bad entry in the archive.
    struct Case {
        const char* package;
        std::string want;
    } cases[] = {
        {"two", "更新包文件数不正确"},
        {"three", "更新包文件数不正确"},
        {"five", "更新包文件数不正确"},
        {"empty", "更新包文件数不正确"},
        {"zipcli-with-folders", "更新包文件数不正确"},
        {"one-wrong-name", "更新包缺少或包含无效文件：QuorvexNative.exe"},
        {"escape", "更新包缺少或包含无效文件：QuorvexNative.exe"},
        {"absolute", "更新包缺少或包含无效文件：QuorvexNative.exe"},
        {"logo-folder-name", "更新包缺少或包含无效文件：logo_lumavo.png"},
        {"logo-folder-mode", "更新包缺少或包含无效文件：logo_lumavo.png"},
        {"logo-folder-dos", "更新包缺少或包含无效文件：logo_lumavo.png"},
        {"mpv-symlink", "更新包缺少或包含无效文件：mpv/mpv.exe"},
        {"fonts-fifo", "更新包缺少或包含无效文件：mpv/mpv/fonts.conf"},
        {"duplicate", "更新包缺少或包含无效文件：mpv/mpv/fonts.conf"},
        {"mpv-32bit", "更新包不适用于 Windows x64"},
        {"program-dll", "更新包不适用于 Windows x64"},
        {"program-truncated", "无效的 Windows 程序: too short for a PE image"},
        {"program-not-pe", "无效的 Windows 程序: not a PE image (no MZ header)"},
        {"logo-smaller", "解压失败：logo_lumavo.png"},
        {"logo-larger", "解压失败：logo_lumavo.png"},
        {"logo-crc", "解压失败：logo_lumavo.png"},
        {"not-a-zip", "更新包不是有效的 ZIP 文件"},
        {"truncated", "更新包不是有效的 ZIP 文件"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.package);
        fresh();
        UnpackResult r = run(c.package);
        // Files extracted before the failing one stay on disk, so the check below looks at where
        // they are and does not expect an empty folder.
        EXPECT_EQ(r.error, c.want);
        // Whatever was written is under a manifest name inside the folder.
        for (const std::string& f : written()) {
            bool manifest = false;
            for (auto m : kManifest) manifest = manifest || f == "new/" + std::string(m);
            EXPECT_TRUE(manifest) << f;
        }
    }
    // written() sees only the scratch folder, so a program dropped beside the package folder needs
    // a look of its own.
    EXPECT_FALSE(fs::exists(dir_->path().parent_path() / "QuorvexNative.exe"));
}

TEST_F(UnpackTest, HashIsCheckedFirstAndLetterCaseDoesNotMatter) {
    const std::string sha = sha256Of(package("full"));
    std::string upper = sha;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string wrong = sha;
    // The changed digit is still valid hex and the length stays 64, so this case fails on the
    // value of the digest and not on its form.
    wrong[10] = wrong[10] == '0' ? '1' : '0';
    struct Case {
        const char* name;
        std::string sha;
        std::string want;
    } cases[] = {
        {"upper case", upper, ""},
        {"one digit off", wrong, "更新包校验失败，请重新下载"},
        {"too short", sha.substr(0, 63), "更新包校验失败，请重新下载"},
        {"too long", sha + "0", "更新包校验失败，请重新下载"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        EXPECT_EQ(run("full", c.sha).error, c.want);
        if (!c.want.empty()) {
            // An empty scratch folder shows that the hash is compared before any file is created.
            EXPECT_TRUE(written().empty());
        }
    }
}

TEST_F(UnpackTest, BudgetCoversAllExtractedFiles) {
    // The budget shrinks file by file in manifest order. With exe + logo - 1, the program fits and
    // leaves logo - 1 bytes, one too few for the logo. In the last case the other two files have
    // to fit in the remaining 3626 bytes.
    const uint64_t exe = readBytes(dir_->path() / "files" / "QuorvexNative.exe").size();
    const uint64_t logo = readBytes(dir_->path() / "files" / "logo_lumavo.png").size();
    struct Case {
        const char* name;
        uint64_t budget;
        std::string want;
    } cases[] = {
        {"first file alone over", exe - 1, "更新包缺少或包含无效文件：QuorvexNative.exe"},
        {"second file over what is left", exe + logo - 1,
         "更新包缺少或包含无效文件：logo_lumavo.png"},
        {"exactly enough", exe + logo + 3600 + 26, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        EXPECT_EQ(run("full", "", c.budget).error, c.want);
    }
}

TEST_F(UnpackTest, AnEntryIsCutOneByteAfterItsDeclaredSize) {
    // Declares 1 KiB, expands to 8 MiB: at most one byte more reaches the disk.
    UnpackResult r = run("logo-bomb");
    EXPECT_EQ(r.error, "解压失败：logo_lumavo.png");
    // unpack leaves the cut file in place, so its size can be measured: 1024 declared bytes plus
    // the one that proves the excess.
    EXPECT_LE(fs::file_size(out_->path() / "new" / "logo_lumavo.png"), 1025u);
}

TEST_F(UnpackTest, AnExistingFileIsNeverOverwritten) {
    testenv::writeBytes(out_->path() / "new" / "logo_lumavo.png", "already here");
    UnpackResult r = run("full");
    // The program comes first in the manifest and is extracted before the clash. The message here
    // comes from the file system, so only the file name in it is checked.
    EXPECT_NE(r.error.find("logo_lumavo.png"), std::string::npos) << r.error;
    EXPECT_EQ(readBytes(out_->path() / "new" / "logo_lumavo.png"), "already here");
}

}  // namespace
}  // namespace qv::winupdate
