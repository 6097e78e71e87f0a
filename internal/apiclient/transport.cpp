// The portable part of the HTTP transports: header look-up.
#include "internal/apiclient/transport.h"

namespace qv::apiclient {

std::string HttpResponse::header(const std::string&) const { return {}; }

}  // namespace qv::apiclient
