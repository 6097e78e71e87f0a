// The engine is made once per process and never replaced, so each start-up
// scenario runs in a child process: this test program again, limited to one
// scenario by a gtest filter. Scenario tests derive from ChildScenario and are
// skipped unless they run as such a child.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace qv::teststate {

bool inChild();

// Runs this program with --gtest_filter=filter as a child (it inherits the
// environment). 0 when the child ran at least one scenario and every one of
// them passed; otherwise its exit code, or -2 when no scenario ran at all.
int runChild(const std::string& filter);

class ChildScenario : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!inChild()) GTEST_SKIP() << "runs only in a child process";
    }
    // Tells the parent that a scenario ran to its end without a failure.
    void TearDown() override;
};

}  // namespace qv::teststate
