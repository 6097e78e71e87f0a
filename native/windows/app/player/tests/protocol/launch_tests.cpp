// Quoting and the mpv command line.
#include <gtest/gtest.h>

#include "native/windows/app/player/mpv_launch.h"

namespace qv::player {
namespace {

TEST(QuoteArgument, WindowsRules) {
    struct Case {
        const char* name;
        const char* in;
        const char* want;
    } cases[] = {
        {"plain path", R"(C:\Program Files\Q\mpv\mpv.exe)", R"("C:\Program Files\Q\mpv\mpv.exe")"},
        {"empty", "", R"("")"},
        {"embedded quote", R"(a"b)", R"("a\"b")"},
        {"backslash before quote", R"(a\"b)", R"("a\\\"b")"},
        {"trailing backslash", R"(C:\dir\)", R"("C:\dir\\")"},
        {"two trailing backslashes", R"(x\\)", R"("x\\\\")"},
        {"user agent", R"~(Q/1.0 (windows; "x"))~", R"~("Q/1.0 (windows; \"x\")")~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quoteArgument(c.in), c.want);
    }
}

TEST(MpvPipeName, PidAndGeneration) {
    EXPECT_EQ(mpvPipeName(4242, 7), R"(\\.\pipe\quorvex-4242-7)");
}

// Options expected in each case, whatever the settings. The string starts with a space so it can
// follow the pipe name directly, and the whole line is compared, so the order counts too.
constexpr const char* kFixed =
    " --no-border --no-osc --osd-level=0 --keep-open=yes --force-window=no --cursor-autohide=no"
    " --input-default-bindings=no --input-vo-keyboard=no --input-cursor=no"
    " --vo=gpu --gpu-context=d3d11 --video-sync=audio"
    " --cache=yes --cache-secs=30 --demuxer-readahead-secs=30 --cache-pause-initial=no"
    " --demuxer-max-bytes=96MiB --demuxer-max-back-bytes=32MiB";

TEST(MpvCommandLine, Options) {
    MpvCommandLine base;
    base.executable = R"(C:\Q\mpv\mpv.exe)";
    // Written to the command line in decimal: 0x1234 becomes --wid=4660.
    base.videoWindow = 0x1234;
    base.pipeName = R"(\\.\pipe\quorvex-10-2)";
    std::string head =
        std::string(R"("C:\Q\mpv\mpv.exe" --wid=4660 --input-ipc-server=\\.\pipe\quorvex-10-2)") +
        kFixed;

    struct Case {
        const char* name;
        bool hw;
        int volume;
        double speed;
        // An empty user agent leaves the option out altogether; a set one goes through the quoting
        // tested above.
        const char* ua;
        // Only a start above 1 adds --start, with three decimals: 83.25 gives 83.250, while
        // exactly 1.0 gives nothing.
        double start;
        std::string tail;
    } cases[] = {
        {"defaults", true, 80, 1, "", 0, " --hwdec=auto-safe --volume=80 --speed=1 --idle=yes"},
        {"software decoding", false, 35, 1.25, "", 0,
         " --hwdec=no --volume=35 --speed=1.25 --idle=yes"},
        {"start at 1 s adds nothing", true, 80, 1, "", 1.0,
         " --hwdec=auto-safe --volume=80 --speed=1 --idle=yes"},
        {"start above 1 s", true, 80, 0.5, "", 83.25,
         " --hwdec=auto-safe --volume=80 --speed=0.5 --start=83.250 --idle=yes"},
        {"user agent quoted", true, 80, 1, R"(Q PC App/1.0 "x"\)", 0,
         R"( --hwdec=auto-safe --volume=80 --speed=1 --user-agent="Q PC App/1.0 \"x\"\\" --idle=yes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so no setting carries over to the next.
        MpvCommandLine cl = base;
        cl.hardwareDecode = c.hw;
        cl.volume = c.volume;
        cl.speed = c.speed;
        cl.userAgent = c.ua;
        cl.start = c.start;
        EXPECT_EQ(buildMpvCommandLine(cl), head + c.tail);
    }
}

}  // namespace
}  // namespace qv::player
