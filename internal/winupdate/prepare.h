// Verification, download and unpacking of an offered release: the work of
// the updater before it reports "ready". The download goes through the
// project's HTTP transport (WinHTTP in the program, libcurl in native tests)
// with redirects followed here, by the release rules.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "internal/apiclient/clock.h"
#include "internal/apiclient/transport.h"
#include "internal/winupdate/file_system.h"
#include "internal/winupdate/records.h"

namespace qv::winupdate {

// Writes one status line; returns "" or the error that ends the run.
using StatusWriter = std::function<std::string(const Status&)>;

struct ReleaseKeys {
    std::string publicKey;    // standard Base64 of the 32-byte Ed25519 key
    std::string contextLine;  // 25 bytes ending in a line feed
};

struct Prepared {
    std::vector<std::string> names;  // unpacked into workDir/new
    std::string error;               // "" on success
};

// 900 s for the whole exchange, redirects included.
inline constexpr apiclient::Millis kDownloadLimit{900000};

// The transport options the download needs (its own time limit).
apiclient::TransportOptions downloadTransportOptions();

// "" when url may be downloaded from: https (any letter case), a host, no
// user information. Else "更新包必须使用 HTTPS 下载地址".
std::string checkReleaseUrl(std::string_view url);
// The address a Location value points to from base (absolute, scheme- or
// host-relative, or relative to base's path).
std::string resolveLocation(std::string_view base, std::string_view location);

Prepared prepare(apiclient::HttpTransport& http, apiclient::Clock& clock, FileSystem& fs,
                 const ReleaseKeys& keys, const fs::path& workDir, const StatusWriter& status,
                 const Request& req);

}  // namespace qv::winupdate
