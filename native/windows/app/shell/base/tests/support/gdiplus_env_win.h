// GDI+ for a whole test program: a session started before the first test
// and ended after the last one, which first destroys the graphics objects of
// the set then installed, so none outlives it. Include once per test program.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "native/windows/app/shell/base/gdiplus_session_win.h"

namespace qv::gdiplustest {

class GdiplusEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        session_ = std::make_unique<GdiplusSession>();
        ASSERT_TRUE(session_->ok());
    }
    void TearDown() override { session_.reset(); }

  private:
    std::unique_ptr<GdiplusSession> session_;
};

inline const auto* const gdiplusEnv = ::testing::AddGlobalTestEnvironment(new GdiplusEnvironment);

}  // namespace qv::gdiplustest
