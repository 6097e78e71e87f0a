// qv_bootstrap and qv_request: the service client behind the flat interface.
#include "native/core/exports_service.h"

#include <chrono>

#include "internal/apiclient/client.h"
#include "internal/config/store.h"
#include "native/core/engine.h"
#include "native/core/qv_core.h"

using qv::core::coreString;
using qv::core::kGenericReply;

namespace qv::core {

std::string bootstrap(apiclient::Client& client, const config::Store& store,
                      const std::function<void()>& onSuccess) {
    auto deadline = client.clock().now() + std::chrono::seconds(40);
    config::Auth auth = store.auth();
    apiclient::BootstrapOutcome r = client.bootstrap(deadline);
    if (!r.error && onSuccess) onSuccess();

    apiclient::Json out = apiclient::Json::object();
    out["config"] = apiclient::configJson(r.error ? client.config() : r.config);
    out["version"] = r.version ? apiclient::versionJson(*r.version) : apiclient::Json(nullptr);
    out["domain"] = client.domain();
    out["auth"] =
        apiclient::Json::parse(apiclient::repairUtf8(config::authJson(auth)), nullptr, false);
    if (out["auth"].is_discarded()) return kGenericReply;
    if (r.error && !r.error.text.empty()) out["error"] = r.error.text;
    return out.dump(-1, ' ', false, apiclient::Json::error_handler_t::replace);
}

}  // namespace qv::core

extern "C" {

// Nothing is thrown across the interface; an exhausted heap gives the
// generic reply.
char* qv_bootstrap(void) {
    qv::core::Engine* e = qv::core::engine();
    if (e == nullptr) return coreString(kGenericReply);
    try {
        // Only the first start runs a loop; later ones change nothing.
        return coreString(qv::core::bootstrap(*e->currentClient(), *e->store, [e] {
            e->reporter.start(qv::core::engineReport(*e));
        }));
    } catch (...) {
        return coreString(kGenericReply);
    }
}

char* qv_request(const char* method, const char* path, const char* queryJSON,
                 const char* bodyJSON) {
    qv::core::Engine* e = qv::core::engine();
    if (e == nullptr) return coreString(kGenericReply);
    try {
        auto client = e->currentClient();
        return coreString(client->request(qv::core::arg(method), qv::core::arg(path),
                                          qv::core::arg(queryJSON), qv::core::arg(bodyJSON)));
    } catch (...) {
        return coreString(kGenericReply);
    }
}
}
