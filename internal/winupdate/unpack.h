// The release package: its fixed file manifest, the check of a downloaded
// package against its SHA-256 and the manifest, and the extraction into the
// work folder. Files are written only under manifest names; a name read from
// the archive is never used as a path.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "internal/winupdate/file_system.h"

namespace qv::winupdate {

// In this order; a package holds all four or only the first.
inline constexpr std::array<std::string_view, 4> kManifest = {
    "QuorvexNative.exe", "logo_lumavo.png", "mpv/mpv.exe", "mpv/mpv/fonts.conf"};

// 512 MiB: the largest package, and separately the most all extracted files
// together may hold.
inline constexpr uint64_t kSizeLimit = 536870912;

struct UnpackResult {
    std::vector<std::string> names;  // the manifest names extracted
    std::string error;               // "" on success
};

// Hashes the package (at most kSizeLimit bytes), compares the digest with
// the request's SHA-256 text (letter case ignored), checks the archive
// against the manifest and extracts it into dest. `budget` is the size limit
// of the extracted files (kSizeLimit; smaller in tests).
UnpackResult unpack(FileSystem& fs, ReadFile& package, std::string_view sha256Text,
                    const fs::path& dest, uint64_t budget = kSizeLimit);

// "" when the file is a 64-bit x86 Windows program that is not a DLL.
std::string checkExecutable(FileSystem& fs, const fs::path& path);

// The package's SHA-256 (raw 32 bytes) over at most limit + 1 bytes; false on
// a read error, or when the file is longer than limit.
bool hashPackage(ReadFile& package, uint64_t limit, std::string& digest, uint64_t& size);

}  // namespace qv::winupdate
