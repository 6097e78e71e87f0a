// Sealed-frame session (stub; filled in next).
#include "internal/apiclient/session.h"

namespace qv::apiclient {

CryptoSession::CryptoSession(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}
ExchangeStart CryptoSession::begin(std::string_view) const { return {}; }
std::string CryptoSession::complete(const ExchangeStart&, std::string_view, std::string_view) {
    return "not implemented";
}
void CryptoSession::clear() {}
void CryptoSession::clearIf(const Snapshot&) {}
bool CryptoSession::ready() const { return false; }
bool CryptoSession::expiringSoon() const { return true; }
Snapshot CryptoSession::snapshot() const { return {}; }
std::string CryptoSession::seal(const Snapshot&, std::string_view, std::string&) {
    return "not implemented";
}
std::string CryptoSession::open(const Snapshot&, std::string_view, std::string&) {
    return "not implemented";
}

}  // namespace qv::apiclient
