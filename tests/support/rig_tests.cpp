/*
 * Checks that the test build can link and run libgcrypt, nlohmann::json and std::thread.
 */
#include <gcrypt.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

namespace qv_test {
int rigCheck();
}

TEST(Rig, ToolchainPiecesLink) {
    EXPECT_EQ(qv_test::rigCheck(), 42);
    ASSERT_NE(gcry_check_version(GCRYPT_VERSION), nullptr);
    nlohmann::ordered_json j;
    j["b"] = 1;
    j["a"] = 2;
    // Insertion order is kept; plain nlohmann::json would put a first.
    EXPECT_EQ(j.dump(), R"({"b":1,"a":2})");
    int v = 0;
    std::thread t([&] { v = 7; });
    t.join();
    EXPECT_EQ(v, 7);
}
