// Installation of the extracted files over the program folder, keeping each
// replaced file as a backup in the work folder, and the rollback that puts
// every touched file back when a step or the restart confirmation fails.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "internal/winupdate/file_system.h"

namespace qv::winupdate {

// Starts the installed program (its path given) and returns "" once it
// confirmed, else the error.
using Confirm = std::function<std::string(const fs::path& program)>;

struct InstallResult {
    std::string error;           // "" on success
    bool restoreFailed = false;  // the old files could not all be put back
};

// The marker a restore failure carries, for the caller to keep the backups.
inline constexpr char kRestoreFailed[] = "恢复旧版本失败";

// names: what unpack returned (manifest names in manifest order); the new
// files are in workDir/new under those names.
InstallResult install(FileSystem& fs, const fs::path& programDir, const fs::path& workDir,
                      const std::vector<std::string>& names, const Confirm& confirm);

}  // namespace qv::winupdate
