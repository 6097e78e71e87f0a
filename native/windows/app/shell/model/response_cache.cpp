/*
 * Builds cache keys and keeps the replies stored under them. Entries carry only their time of
 * storing: fetchCached judges the age, and onCachedFetchReply stores successful replies through
 * AppState::cacheResponse.
 */
#include "native/windows/app/shell/model/response_cache.h"

#include "native/windows/app/shell/model/app_state.h"

namespace qv {

const CacheEntry* ResponseCache::find(std::string_view key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

void ResponseCache::store(const std::string& key, const JsonValue& data, double nowSeconds) {
    CacheEntry& entry = entries_[key];
    entry.data = data;
    entry.storedAt = nowSeconds;
    // Eviction goes by container order, not by storedAt, and may remove the entry just stored, so
    // entry must not be used after this.
    if (entries_.size() > capacity_) entries_.erase(entries_.begin());
}

namespace {

// The key's own separators, and the escape byte itself, never appear raw in
// a part, so the key reads back into exactly one request.
void appendKeyPart(std::string& out, std::string_view part) {
    static const char kHex[] = "0123456789ABCDEF";
    for (char c : part) {
        if (c == '%' || c == '?' || c == '&' || c == '=' || c == '#') {
            unsigned char b = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0x0f];
        } else {
            out += c;
        }
    }
}

}  // namespace

// Path "/a" with q = "x&y" for user 7 gives "/a?q=x%26y#7". Empty values are skipped as in
// buildJsonBody, so requests differing only in those share an entry.
std::string cacheKey(std::string_view path, const std::map<std::string, std::string>& params,
                     bool perUser, int64_t userId) {
    std::string key;
    key.reserve(path.size() + 32);
    appendKeyPart(key, path);
    bool first = true;
    for (const auto& [name, value] : params) {
        if (value.empty()) continue;
        key += first ? '?' : '&';
        first = false;
        appendKeyPart(key, name);
        key += '=';
        appendKeyPart(key, value);
    }
    if (perUser) {
        key += '#';
        key += std::to_string(userId);
    }
    return key;
}

void AppState::cacheResponse(const std::string& key, const JsonValue& value) {
    // Seconds of tickCount, the same clock fetchCached subtracts from.
    responseCache.store(key, value, static_cast<double>(tickCount()) / 1000.0);
}

}  // namespace qv
