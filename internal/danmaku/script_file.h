// Where qv_danmaku_ass puts its scripts: the folder "quorvex-danmaku" in the
// system's temporary folder, one file "dm-<nanoseconds>.ass" per call. Each
// platform file converts the path once at the system call (UTF-16 on
// Windows). The core never deletes these files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv::danmaku {

// Writes text to a new file in the temp folder, named by unixNanos (moved on
// by one while a file of that name exists, so two calls in the same clock
// tick never share a file). Sets path (UTF-8) and returns "", or returns the
// error: "<op> <path>: <system message>".
std::string writeScriptFile(std::string_view text, int64_t unixNanos, std::string& path);

// The folder the scripts go to (UTF-8), without creating it.
std::string scriptFolder();

}  // namespace qv::danmaku
