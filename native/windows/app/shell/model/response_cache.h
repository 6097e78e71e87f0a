// Page replies kept in memory by cache key, so a page that was shown a moment
// ago comes back without a request. At most 120 entries; an old entry is
// only skipped by the cached fetch, never refreshed or removed by age. A
// change of account empties it (AppState::adoptAuth).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "native/windows/app/shell/base/json_value.h"

namespace qv {

inline constexpr std::size_t kResponseCacheEntries = 120;

struct CacheEntry {
    JsonValue data;       // shared with the page slot, not copied
    double storedAt = 0;  // seconds: tick / 1000 when stored
};

class ResponseCache {
  public:
    explicit ResponseCache(std::size_t capacity = kResponseCacheEntries) : capacity_(capacity) {}

    // The entry of key, or null.
    const CacheEntry* find(std::string_view key) const;
    // Stores data under key at the time given; above the capacity the entry
    // whose key sorts first goes, which may be the one just stored.
    void store(const std::string& key, const JsonValue& data, double nowSeconds);

    std::size_t size() const { return entries_.size(); }
    void clear() { entries_.clear(); }
    // Every entry in key order.
    template <class Visit>
    void forEach(Visit&& visit) const {
        for (const auto& [key, entry] : entries_) visit(key, entry);
    }
    bool contains(std::string_view key) const { return find(key) != nullptr; }

  private:
    std::size_t capacity_;
    std::map<std::string, CacheEntry, std::less<>> entries_;
};

// The cache key of a page request: the path, then every parameter with a
// non-empty value in key order ("?" before the first, "&" before the others,
// name "=" value), then "#" and the user id for per-user replies. "%", "?",
// "&", "=" and "#" inside the parts are percent-encoded, so two different
// requests never share a key: /filter?limit=24&offset=0, /orders/my?page=1#42.
std::string cacheKey(std::string_view path, const std::map<std::string, std::string>& params,
                     bool perUser, int64_t userId);

}  // namespace qv
