// Replays the kept ZIP fuzzing corpus (seeds and every input that once broke
// the reader) in both trees.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "internal/winupdate/tests/fuzz/zip_input.h"

TEST(ZipCorpus, EveryKeptInputReadsSafely) {
    const std::filesystem::path dir = QV_ZIP_CORPUS;
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream data;
        data << in.rdbuf();
        qv::winupdate::fuzzing::readPackage(data.str());
        ++n;
    }
    EXPECT_GT(n, 0);
}
