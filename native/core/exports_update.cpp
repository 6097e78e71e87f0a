// qv_update_start, qv_update_status, qv_update_ready.
#include <atomic>
#include <memory>
#include <thread>

#include "native/core/engine.h"
#include "native/core/qv_core.h"
#include "native/core/update_launcher.h"
#include "native/core/update_ready.h"

namespace {

using qv::winupdate::Status;

// Replaced as a whole; readers always see one complete status.
std::atomic<std::shared_ptr<const Status>> currentStatus;

void publish(Status s) { currentStatus.store(std::make_shared<const Status>(std::move(s))); }

Status errorStatus(std::string text) {
    Status s;
    s.stage = "error";
    s.error = std::move(text);
    return s;
}

}  // namespace

extern "C" {

void qv_update_start(const char* appVersionJSON) {
    auto record = qv::core::update::parseVersionRecord(qv::core::arg(appVersionJSON));
    if (!record) {
        publish(errorStatus("版本信息无效"));
        return;
    }
    Status start;
    start.stage = "download";
    publish(start);
    std::thread([v = *record] {
        std::string err = qv::core::update::runUpdater(qv::core::update::systemUpdatePlatform(), v,
                                                       [](const Status& s) { publish(s); });
        if (!err.empty()) publish(errorStatus(err));
    }).detach();
}

char* qv_update_status(void) {
    auto s = currentStatus.load();
    if (!s) return qv::core::coreString("null");
    return qv::core::coreString(qv::winupdate::encodeStatus(*s));
}

void qv_update_ready(void) { qv::core::update::acknowledgeUpdater(); }

}  // extern "C"
