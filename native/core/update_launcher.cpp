#include "native/core/update_launcher.h"

#include <algorithm>
#include <cctype>

#include "internal/apiclient/client.h"
#include "internal/codec/text.h"

namespace qv::core::update {

namespace {

using codec::trimSpaceBytes;

std::string lastPathElement(const std::string& path) {
    auto pos = path.find_last_of("\\/");
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

}  // namespace

std::optional<VersionRecord> parseVersionRecord(std::string_view text) {
    // The same strict reading as the version record of the bootstrap: a
    // member of the wrong type, or "must" that is not a whole number, makes
    // the record unreadable.
    apiclient::Json j = apiclient::Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    apiclient::AppVersion v;
    if (apiclient::readVersion(j, v)) return std::nullopt;
    return VersionRecord{v.version, v.downlink, v.updateUrl, v.sha256, v.signature};
}

winupdate::Request buildRequest(const VersionRecord& v, int64_t parentPid) {
    winupdate::Request r;
    r.parent = parentPid;
    r.current = QV_APP_VERSION;
    r.version = v.version;
    std::string_view url = trimSpaceBytes(v.updateUrl);
    r.url = url.empty() ? v.downlink : std::string(url);
    r.sha256 = std::string(trimSpaceBytes(v.sha256));
    r.signature = std::string(trimSpaceBytes(v.signature));
    return r;
}

std::string readyLine() { return std::string("QuorvexReady:") + QV_APP_VERSION; }

std::string runUpdater(UpdatePlatform& platform, const VersionRecord& v,
                       const StatusSink& publish) {
    auto exe = platform.executablePath();
    if (!exe || !codec::equalsIgnoringAsciiCase(lastPathElement(*exe), kProgramFileName)) {
        return "请使用原文件名 " + std::string(kProgramFileName) + " 启动客户端";
    }
    std::string input = winupdate::encodeRequest(buildRequest(v, platform.processId()));

    std::string err;
    auto child = platform.startUpdater(*exe, input, err);
    if (!child) return err;

    const std::string exited = "更新程序已退出，请重试";
    std::string pending;
    size_t scanned = 0;
    bool open = true;
    while (true) {
        auto nl = pending.find('\n', scanned);
        if (nl == std::string::npos) {
            if (!open) {
                // A last line without its line feed still counts.
                if (trimSpaceBytes(pending).empty()) break;
                nl = pending.size();
            } else {
                scanned = pending.size();
                open = child->read(pending);
                continue;
            }
        }
        std::string_view line = trimSpaceBytes(std::string_view(pending).substr(0, nl));
        if (!line.empty()) {
            auto status = winupdate::decodeStatus(line);
            if (!status) break;
            publish(*status);
            if (status->stage == "error" || status->stage == "ready") {
                child->wait();
                return "";
            }
        }
        pending.erase(0, std::min(nl + 1, pending.size()));
        scanned = 0;
    }
    child->wait();
    return exited;
}

}  // namespace qv::core::update
