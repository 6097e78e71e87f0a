// The fixed names and line shapes of the updater's protocol with the GUI
// program, and the reading of the request from standard input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "internal/winupdate/records.h"

namespace qv::winupdate {

inline constexpr wchar_t kMutexName[] = L"Local\\QuorvexNative.Windows.Update";
inline constexpr char kAckVariable[] = "QUORVEX_UPDATE_ACK";
inline constexpr char kReadyPrefix[] = "QuorvexReady:";
inline constexpr char kProgramFile[] = "QuorvexNative.exe";
inline constexpr char kWorkPrefix[] = ".qv-update-";
inline constexpr char kCaption[] = "Lumavo更新";
inline constexpr size_t kRequestLimit = 65536;
inline constexpr size_t kReadyLineLimit = 128;

// One status line: compact JSON with <, > and & written as \u003c, \u003e,
// \u0026, then a line feed.
std::string encodeStatusLine(const Status& s);

// Reads standard input through read (returns 0 at the end) up to 64 KiB and
// decodes its first JSON value. Null when the input is larger or not a
// request.
std::optional<Request> readRequest(const std::function<size_t(char*, size_t)>& read);

// Whether a request that names `claimed` as its sender came from our actual
// parent process: the whole value must match, not only its low 32 bits.
bool fromParent(int64_t claimed, uint32_t actualParent);

// The first line of what the restarted program wrote (at most 128 bytes,
// up to a line feed), trimmed of white space at both ends.
std::string readinessText(std::string_view firstBytes);

}  // namespace qv::winupdate
