/*
 * Frames the updater's exchange with the GUI program: it turns a status into one escaped line and
 * standard input into a request. The JSON shapes are left to the record codecs, and this code adds
 * the size limit, the escaping and the comparison of process ids.
 */
#include "internal/winupdate/protocol.h"

#include <nlohmann/json.hpp>
#include <sstream>

namespace qv::winupdate {

std::string encodeStatusLine(const Status& s) {
    const std::string json = encodeStatus(s);
    std::string out;
    out.reserve(json.size() + 1);
    // These bytes only occur inside strings: the keys are fixed.
    for (char c : json) {
        if (c == '<') {
            out += "\\u003c";
        } else if (c == '>') {
            out += "\\u003e";
        } else if (c == '&') {
            out += "\\u0026";
        } else {
            out += c;
        }
    }
    out += '\n';
    return out;
}

std::optional<Request> readRequest(const std::function<size_t(char*, size_t)>& read) {
    std::string input;
    char buf[4096];
    // At exactly 65536 bytes the loop reads once more, so one byte too many is noticed; the last
    // read may overshoot the limit by up to 4096 bytes.
    while (input.size() <= kRequestLimit) {
        const size_t n = read(buf, sizeof buf);
        if (n == 0) break;
        input.append(buf, n);
    }
    if (input.size() > kRequestLimit) return std::nullopt;
    // Only the first value counts; whatever follows it is not looked at.
    std::istringstream in(input);
    nlohmann::ordered_json first;
    try {
        in >> first;
        return decodeRequest(first.dump());
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

bool fromParent(int64_t claimed, uint32_t actualParent) {
    // A zero id on either side is refused, so two unknown ids do not count as a match.
    return claimed > 0 && actualParent != 0 && claimed == static_cast<int64_t>(actualParent);
}

std::string readinessText(std::string_view firstBytes) {
    std::string_view s = firstBytes.substr(0, kReadyLineLimit);
    // Without a line feed, find gives npos and substr keeps the whole cut piece.
    s = s.substr(0, s.find('\n'));
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

}  // namespace qv::winupdate
