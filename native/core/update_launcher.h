// The GUI program's side of a self-update: start Updater.exe with the update
// request on its standard input and turn each status line it writes into the
// current status. The process work sits behind UpdatePlatform so the stream
// logic runs in tests with an in-memory child.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "internal/winupdate/records.h"

namespace qv::core::update {

// The members of the service's version record that an update uses.
struct VersionRecord {
    std::string version;
    std::string downlink;
    std::string updateUrl;
    std::string sha256;
    std::string signature;
};

// Null when the text is not a JSON object of the version record's shape.
std::optional<VersionRecord> parseVersionRecord(std::string_view text);

winupdate::Request buildRequest(const VersionRecord& v, int64_t parentPid);

// A started updater: its standard output and its end.
class UpdaterProcess {
  public:
    virtual ~UpdaterProcess() = default;
    // Appends what arrives next; false once the stream has ended.
    virtual bool read(std::string& out) = 0;
    virtual void wait() = 0;
};

class UpdatePlatform {
  public:
    virtual ~UpdatePlatform() = default;
    // Full path of the running executable, UTF-8; null when it cannot be had.
    virtual std::optional<std::string> executablePath() = 0;
    virtual int64_t processId() = 0;
    // Starts "Updater.exe" in the folder of exePath with input as the whole of
    // its standard input. On failure returns null and sets err.
    virtual std::unique_ptr<UpdaterProcess> startUpdater(const std::string& exePath,
                                                         const std::string& input,
                                                         std::string& err) = 0;
};

// The platform of this build (Windows processes, or a stand-in that can only
// report its own path natively).
UpdatePlatform& systemUpdatePlatform();

using StatusSink = std::function<void(const winupdate::Status&)>;

// Runs one update to its end; returns "" or the error text. Every status
// line read is handed to publish the moment it is read.
std::string runUpdater(UpdatePlatform& platform, const VersionRecord& v, const StatusSink& publish);

// The file name the updater replaces and restarts.
inline constexpr std::string_view kProgramFileName = "QuorvexNative.exe";

// The readiness line the updater waits for: "QuorvexReady:" + version.
std::string readyLine();

}  // namespace qv::core::update
