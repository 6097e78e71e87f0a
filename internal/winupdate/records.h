// The two records the GUI program and Updater.exe exchange: the update
// Request written once to the updater's standard input, and the Status lines
// it writes back on its standard output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::winupdate {

struct Request {
    int64_t parent = 0;   // process id of the GUI program
    std::string current;  // running application version
    std::string version;  // offered version
    std::string url;      // release package address
    std::string sha256;
    std::string signature;
};

// Compact JSON, keys "Parent", "Current", "Version", "URL", "SHA256",
// "Signature" in that order, no trailing line feed.
std::string encodeRequest(const Request& r);
// Reads a request; keys are matched without regard to case. Null when the
// text is not a JSON object of that shape.
std::optional<Request> decodeRequest(std::string_view text);

struct Status {
    std::string stage;
    int64_t received = 0;  // left out when 0
    int64_t total = 0;     // left out when 0; -1 when the server announced none
    std::string error;     // left out when empty

    bool operator==(const Status&) const = default;
};

// Compact JSON with "stage", "received", "total", "error" in that order.
std::string encodeStatus(const Status& s);
// One status from one JSON value; members other than the four are dropped.
// Null when the text is not a JSON object or a member has the wrong type.
std::optional<Status> decodeStatus(std::string_view text);

}  // namespace qv::winupdate
