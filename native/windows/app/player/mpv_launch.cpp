#include "native/windows/app/player/mpv_launch.h"

#include <cstdio>

#include "native/windows/app/player/mpv_ipc.h"

namespace qv::player {

std::string quoteArgument(std::string_view arg) {
    std::string out = "\"";
    size_t backslashes = 0;
    for (char ch : arg) {
        if (ch == '\\') {
            ++backslashes;
            continue;
        }
        if (ch == '"') {
            out.append(2 * backslashes + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        out += ch;
        backslashes = 0;
    }
    out.append(2 * backslashes, '\\');
    out += '"';
    return out;
}

std::string mpvPipeName(uint32_t processId, int32_t generation) {
    return "\\\\.\\pipe\\quorvex-" + std::to_string(processId) + "-" + std::to_string(generation);
}

std::string buildMpvCommandLine(const MpvCommandLine& c) {
    std::string s = quoteArgument(c.executable);
    s += " --wid=" + std::to_string(c.videoWindow);
    s += " --input-ipc-server=" + c.pipeName;
    s += " --no-border --no-osc --osd-level=0 --keep-open=yes --force-window=no "
         "--cursor-autohide=no";
    s += " --input-default-bindings=no --input-vo-keyboard=no --input-cursor=no";
    s += " --vo=gpu --gpu-context=d3d11 --video-sync=audio";
    s += " --cache=yes --cache-secs=30 --demuxer-readahead-secs=30 --cache-pause-initial=no";
    s += " --demuxer-max-bytes=96MiB --demuxer-max-back-bytes=32MiB";
    s += c.hardwareDecode ? " --hwdec=auto-safe" : " --hwdec=no";
    s += " --volume=" + std::to_string(c.volume);
    s += " --speed=" + formatMpvSpeed(c.speed);
    if (!c.userAgent.empty()) s += " --user-agent=" + quoteArgument(c.userAgent);
    if (c.start > 1 && usableMediaSeconds(c.start)) {
        char buf[48];
        std::snprintf(buf, sizeof buf, " --start=%.3f", c.start);
        s += buf;
    }
    s += " --idle=yes";
    return s;
}

}  // namespace qv::player
