/*
 * Sends numbered list requests and puts their replies into the page state, next to two helpers
 * that turn text into a path segment and reply values into text. loadPagedList captures the page
 * generation with the request; onListLoaded compares it with the current one before changing
 * anything, so a late reply is ignored. Failed replies go to handlePageResponse, while good ones
 * set the data and total, end the loading state and ask for a repaint.
 */
#include "native/windows/app/pages/page_replies.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qv::pages {

void loadPagedList(AppState& s, const std::string& path, const char* perPage) {
    AppState* state = &s;
    int32_t g = s.page.pageGeneration;
    apiRequest("GET", path, {{"page", std::to_string(s.page.pageNumber)}, {"per_page", perPage}},
               {}, [state, g](ApiResponse r) { onListLoaded(state, g, r); });
}

void onListLoaded(AppState* state, int32_t generation, const ApiResponse& r) {
    AppState& s = *state;
    if (generation != s.page.pageGeneration) return;
    if (!r.succeeded()) return handlePageResponse(s, generation, r);
    s.page.data1 = r.data;
    int64_t total = r.data.member("total").asInt64();
    // Clamped before narrowing: a total of 3000000000 becomes 2147483647 instead of wrapping, and
    // a negative one becomes 0.
    s.page.pageTotal = static_cast<int32_t>(std::clamp<int64_t>(total, 0, INT32_MAX));
    s.page.pageLoading = false;
    s.repaint();
}

std::string percentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // "." and ".." are path steps, not names: their dots go encoded.
    bool dotSegment = text == "." || text == "..";
    std::string out;
    out.reserve(text.size() * 3);
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '!' || c == '~' || c == '*' || c == '\'' ||
                    c == '(' || c == ')' || (c == '.' && !dotSegment);
        if (keep) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string replyText(const JsonValue& value) {
    if (value.isNumber()) {
        const JsonNode* n = value.node();
        // The stored integer is used first, because a double cannot hold every integer above 2^53
        // exactly.
        if (n && n->hasInteger) return std::to_string(n->integer);
        double d = value.asNumber();
        // The cast to int64_t is undefined for NaN, infinity and values beyond 2^63 (about
        // 9.22e18), so those are ruled out first. 5.0 gives "5"; 2.5 fails the comparison and
        // keeps its JSON form.
        if (std::isfinite(d) && std::fabs(d) < 9.2e18 &&
            d == static_cast<double>(static_cast<int64_t>(d))) {
            return std::to_string(static_cast<int64_t>(d));
        }
        return value.toJson();
    }
    return value.asString();
}

}  // namespace qv::pages
