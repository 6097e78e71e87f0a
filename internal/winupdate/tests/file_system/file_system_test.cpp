// The seam's examination of real entries: links of any kind are neither a
// file nor a folder, so Install never moves or writes through one.
#include "internal/winupdate/file_system.h"

#include <gtest/gtest.h>

#include "tests/support/test_env.h"

namespace qv::winupdate {
namespace {

TEST(Examine, LinksAreNeitherFilesNorFolders) {
    const fs::path dir = testenv::pathOf(QV_LINKS_DIR);
    struct Case {
        const char* name;
        EntryKind want;
        bool wineShowsIt;
    } cases[] = {
        {"file", EntryKind::Regular, true},
        {"folder", EntryKind::Directory, true},
        {"link-to-folder", EntryKind::Other, true},
        // Wine 8 opens a link to a file as the file and reports neither the
        // reparse attribute nor a tag for it.
        {"link-to-file", EntryKind::Other, false},
        {"nothing-here", EntryKind::Missing, true},
    };
    for (const Case& c : cases) {
#ifdef _WIN32
        if (!c.wineShowsIt) continue;
#endif
        const Examined e = systemFileSystem().examine(dir / c.name);
        EXPECT_EQ(e.error, "") << c.name;
        EXPECT_EQ(static_cast<int>(e.kind), static_cast<int>(c.want)) << c.name;
    }
}

}  // namespace
}  // namespace qv::winupdate
