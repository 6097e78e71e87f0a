// Replays every file of the checked-in fuzz corpus through the JSON reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "native/windows/app/shell/base/tests/fuzz/json_input_check.h"

namespace qv {
namespace {

TEST(JsonFuzzCorpus, EveryInputBehaves) {
    const char* root = std::getenv("QV_SOURCE_DIR");
    ASSERT_NE(root, nullptr) << "QV_SOURCE_DIR is set by CTest";
    const std::filesystem::path dir =
        std::filesystem::path(root) / "native/windows/app/shell/base/tests/fuzz/corpus";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir.string();
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        EXPECT_EQ(fuzz::checkJsonInput(text.str()), "");
        ++files;
    }
    EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace qv
