// The reply envelope and the small pure helpers of the request pipeline:
// path rules, query texts, form encoding, error classification and the texts
// users see. The pipeline itself (Client::Do and friends) is in pipeline.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/apiclient/error.h"

namespace qv::apiclient {

using Json = nlohmann::ordered_json;

// Key to values; encoded with keys in byte order.
using Query = std::map<std::string, std::vector<std::string>>;
// A request body as raw bytes (raw JSON passes through unchanged).
using Body = std::optional<std::string>;

struct ErrorInfo {
    std::string type;    // left out when empty
    std::string detail;  // left out when empty
};

// The service's reply as the core hands it on.
struct Envelope {
    int64_t code = 0;
    std::string message;
    std::optional<Json> data;  // written only when present (a JSON null is present)
    std::optional<ErrorInfo> error;
    std::optional<Json> meta;
    std::string requestId;   // written when not empty
    int64_t timestamp = 0;   // written when not 0
    int64_t httpStatus = 0;  // written when not 0
};

Json envelopeJson(const Envelope& e);
// Compact text; invalid UTF-8 is replaced, never thrown on.
std::string envelopeText(const Envelope& e);

// Reads a reply body into env (whose httpStatus is preset to the status; a
// body "http_status" takes its place). Types are checked strictly; a null
// member reads as absent. Invalid UTF-8 is repaired first. Returns false when
// the text is not an envelope.
bool parseEnvelope(std::string_view body, Envelope& env);

// Replaces every invalid UTF-8 sequence by U+FFFD.
std::string repairUtf8(std::string_view s);
// The longest prefix of at most max bytes that does not end inside a character.
std::string_view cutUtf8(std::string_view s, std::size_t max);
// Surrounding blanks (space, tab, line feed, vertical tab, form feed, return).
std::string_view trimBlanks(std::string_view s);

std::string normalizePath(std::string_view path);
bool isPlainPath(std::string_view path);      // path already normalised or not
bool isQueryMethod(std::string_view method);  // GET, DELETE, HEAD
// A call that only reads (GET, HEAD) may be re-sent after any transient failure.
bool isPureRead(std::string_view method);
// Method: an HTTP token. Path: no control characters and no blanks.
bool validMethod(std::string_view method);
bool validPath(std::string_view path);

Query queryValues(std::string_view text);
std::string anyString(const Json& v);
double anyFloat(const Json& v);
// key=value pairs joined by "&", keys in byte order, form escaping.
std::string encodeQuery(const Query& q);

std::string friendlyError(const Error& e);
bool domainUnreachable(const Error& e);
bool isTransientErr(const Error& e);
// True when the transport failed before any connection existed, so the
// service cannot have seen the call.
bool neverConnected(const Error& e);

// The standard reason phrase of an HTTP status ("" when unknown).
std::string reasonPhrase(int status);

// The error of a call whose own deadline passed.
Error deadlineError();

}  // namespace qv::apiclient
