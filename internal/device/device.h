// Who this installation is to the service: a random device id made once, a
// device name read from the host, and the user-agent text of every request.
#pragma once

#include <optional>
#include <string>

namespace qv::device {

// A random version 4 UUID without its hyphens: 32 lower-case hex digits.
std::string NewDeviceID();

// "<host> (Windows amd64)", read anew at every call.
std::string Name();

// The device name for a given host name; nullopt when it could not be read.
// Name() is this over readHostName(); tests call it directly.
std::string nameForHost(const std::optional<std::string>& host);

// The computer's host name in UTF-8; nullopt when the system gives none.
std::optional<std::string> readHostName();

// "Lumavo PC App/<version> (windows; amd64)", prepared once.
const std::string& userAgent();

}  // namespace qv::device
