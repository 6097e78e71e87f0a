// System HTTP transport (stub; filled in next).
#include "internal/apiclient/transport.h"

namespace qv::apiclient {
namespace {

class StubTransport final : public HttpTransport {
  public:
    Error send(const HttpRequest&, HttpResponse&) override {
        return Error::other("not implemented");
    }
};

}  // namespace

std::unique_ptr<HttpTransport> makeSystemTransport(const TransportOptions&,
                                                   std::shared_ptr<Clock>) {
    return std::make_unique<StubTransport>();
}

}  // namespace qv::apiclient
