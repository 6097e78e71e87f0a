/*
 * Converts requests and statuses to compact JSON and back. Encoding fills an ordered object, so
 * the keys keep the order in which they are assigned. Decoding parses the text to an object, then
 * copies known members into a record that starts with its defaults, giving up at the first member
 * of a wrong type.
 */
#include "internal/winupdate/records.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "internal/codec/text.h"

namespace qv::winupdate {

namespace {

using ojson = nlohmann::ordered_json;

std::string dump(const ojson& j) {
    // Replace rather than throw on bytes that are not UTF-8.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

using codec::equalsIgnoringAsciiCase;

// Returns the first match in document order, so of "URL" and "url" the one written earlier is
// used.
const ojson* member(const ojson& obj, std::string_view key) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        if (equalsIgnoringAsciiCase(it.key(), key)) return &it.value();
    }
    return nullptr;
}

// An absent or null member leaves out untouched and counts as success, so the record keeps its
// default.
bool readText(const ojson& obj, std::string_view key, std::string& out) {
    const ojson* v = member(obj, key);
    if (v == nullptr || v->is_null()) return true;
    if (!v->is_string()) return false;
    out = v->get<std::string>();
    return true;
}

bool readInt(const ojson& obj, std::string_view key, int64_t& out) {
    const ojson* v = member(obj, key);
    if (v == nullptr || v->is_null()) return true;
    if (v->is_number_integer()) {
        out = v->get<int64_t>();
        return true;
    }
    if (v->is_number_float()) {
        double d = v->get<double>();
        // Whole numbers written as floats are accepted: 7.0 gives 7, while 7.5 is cut to 7,
        // differs from it and is refused.
        if (d != static_cast<double>(static_cast<int64_t>(d))) return false;
        out = static_cast<int64_t>(d);
        return true;
    }
    return false;
}

std::optional<ojson> parseObject(std::string_view text) {
    // The last argument turns parse exceptions off; bad text comes back as a discarded value
    // instead.
    ojson j = ojson::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    return j;
}

}  // namespace

std::string encodeRequest(const Request& r) {
    ojson j;
    j["Parent"] = r.parent;
    j["Current"] = r.current;
    j["Version"] = r.version;
    j["URL"] = r.url;
    j["SHA256"] = r.sha256;
    j["Signature"] = r.signature;
    return dump(j);
}

std::optional<Request> decodeRequest(std::string_view text) {
    auto j = parseObject(text);
    if (!j) return std::nullopt;
    Request r;
    if (!readInt(*j, "Parent", r.parent) || !readText(*j, "Current", r.current) ||
        !readText(*j, "Version", r.version) || !readText(*j, "URL", r.url) ||
        !readText(*j, "SHA256", r.sha256) || !readText(*j, "Signature", r.signature)) {
        return std::nullopt;
    }
    return r;
}

std::string encodeStatus(const Status& s) {
    ojson j;
    j["stage"] = s.stage;
    // The test is for zero and not for positive, so a total of -1 is still written.
    if (s.received != 0) j["received"] = s.received;
    if (s.total != 0) j["total"] = s.total;
    if (!s.error.empty()) j["error"] = s.error;
    return dump(j);
}

std::optional<Status> decodeStatus(std::string_view text) {
    auto j = parseObject(text);
    if (!j) return std::nullopt;
    Status s;
    if (!readText(*j, "stage", s.stage) || !readInt(*j, "received", s.received) ||
        !readInt(*j, "total", s.total) || !readText(*j, "error", s.error)) {
        return std::nullopt;
    }
    return s;
}

}  // namespace qv::winupdate
