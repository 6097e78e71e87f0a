// How mpv is started: its folder, pipe name and command line.
//
// Texts are UTF-8 here; the Windows instance converts them once, at the
// process and pipe calls. The quoting rules only touch backslashes and double
// quotes, so quoting UTF-8 and converting afterwards gives the same UTF-16 as
// converting first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "native/windows/app/shell/base/platform.h"

namespace qv::player {

// What a new mpv thread is given; it needs nothing else of the player.
struct MpvLaunch {
    int32_t generation = 0;
    std::string pipeName;     // \\.\pipe\quorvex-<pid>-<generation>
    std::string commandLine;  // the whole command line, executable first
    std::string directory;    // mpv's folder, its working directory
    std::string url;          // the media address for loadfile
    // The address comes later (MpvBackend::load): mpv starts and its pipe is
    // connected meanwhile, and nothing is written to it before.
    bool addressLater = false;
    WindowHandle window = nullptr;  // where the thread posts WM_PLAYER_EVENT
};

// One command-line argument, always in double quotes, by the Windows rules: a
// run of backslashes is doubled only before a double quote (which is then
// escaped) and before the closing quote.
std::string quoteArgument(std::string_view arg);

std::string mpvPipeName(uint32_t processId, int32_t generation);

struct MpvCommandLine {
    std::string executable;    // ...\mpv\mpv.exe
    uint64_t videoWindow = 0;  // --wid
    std::string pipeName;
    bool hardwareDecode = true;  // the hardware_decode setting
    int32_t volume = 80;
    double speed = 1;
    std::string userAgent;  // omitted when empty
    double start = 0;       // --start only when above 1 s
};

std::string buildMpvCommandLine(const MpvCommandLine& c);

}  // namespace qv::player
