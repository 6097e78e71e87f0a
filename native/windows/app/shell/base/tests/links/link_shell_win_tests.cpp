// The shell call behind openLink: its library is not part of a start-up
// that opens no link (it costs resident memory in every run).
#include <windows.h>

#include <gtest/gtest.h>

#include "native/windows/app/shell/base/link_opener.h"

namespace {

TEST(SystemShellOpen, TheShellLibraryIsNotLoadedUntilALinkOpens) {
    qv::ShellOpen open = qv::systemShellOpen();
    ASSERT_TRUE(open);
    EXPECT_EQ(GetModuleHandleW(L"shell32.dll"), nullptr);
}

}  // namespace
