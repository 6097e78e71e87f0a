// The few file-system operations the store needs, on UTF-8 paths. Each
// platform file converts a path once at the system call (UTF-16 on Windows).
// Failures come back as the platform's text: "<op> <path>: <system message>".
#pragma once

#include <string>

namespace qv::config::files {

// The roaming application-data folder named by APPDATA; "" when unset or empty.
std::string appDataFolder();

// dir joined with name by the platform's separator.
std::string joinPath(const std::string& dir, const std::string& name);

// Creates dir and every missing parent (0755); "" or the error.
std::string makeDirs(const std::string& dir);

enum class Read { Ok, Missing, Failed };
Read readFile(const std::string& path, std::string& data, std::string& err);

// Writes data to path + ".tmp" (0600), then renames it over path. A failed
// write leaves path as it was. "" or the error.
std::string atomicWrite(const std::string& path, const std::string& data);

}  // namespace qv::config::files
