// The user's login: login, registration, logout and the profile refresh
// against the service, with the resulting Auth kept in the state store. Every
// function returns the JSON text of its exported function.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace qv::config {
class Store;
}
namespace qv::apiclient {
class Client;
}

namespace qv::core {

// {"ok","code","message","auth"}; remember false keeps the login in memory only.
std::string login(config::Store& store, apiclient::Client& client, std::string_view identifier,
                  std::string_view password, bool remember);
// As login, always remembered.
std::string registerAccount(config::Store& store, apiclient::Client& client,
                            std::string_view username, std::string_view email,
                            std::string_view password, std::string_view code);
// {"ok":true}; the service is told when a token is held, the login ends anyway.
std::string logout(config::Store& store, apiclient::Client& client);
// {"auth","expired"?,"profile"}.
std::string refreshProfile(config::Store& store, apiclient::Client& client);

// Whether a VIP expiry text of the service lies after now: RFC 3339, or
// "YYYY-MM-DD hh:mm:ss" in local time, or Unix seconds above 0.
bool vipActive(std::string_view text, std::chrono::system_clock::time_point now);

}  // namespace qv::core
