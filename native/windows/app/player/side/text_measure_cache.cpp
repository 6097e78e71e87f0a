/*
 * Answers text measurements from one map and asks the canvas only on a miss or for an overlong
 * text. Plain, bold and wrapped results share the map and its limit, so filling it with one kind
 * drops the others too.
 */
#include "native/windows/app/player/side/text_measure_cache.h"

#include <cstring>

namespace qv::player {

namespace {

// The measurement's kind, its numbers' bytes and the text: one key.
std::string keyOf(char kind, float a, float b, std::string_view text) {
    // With 4-byte floats the string starts as nine copies of the kind, and the numbers then
    // overwrite bytes 1 to 8.
    std::string key(1 + 2 * sizeof(float), kind);
    std::memcpy(&key[1], &a, sizeof a);
    std::memcpy(&key[1 + sizeof a], &b, sizeof b);
    key.append(text);
    return key;
}

}  // namespace

float TextMeasureCache::text(canvas::PageCanvas& c, std::string_view text, float size, bool bold) {
    if (text.size() > kLongestText) return c.measureText(text, size, bold);
    std::string key = keyOf(bold ? 'B' : 'T', size, 0, text);
    if (auto it = values_.find(key); it != values_.end()) return it->second;
    const float v = c.measureText(text, size, bold);
    // Cleared before the insert, so the map stays within 2048 entries.
    if (values_.size() >= kLimit) values_.clear();
    values_.emplace(std::move(key), v);
    return v;
}

float TextMeasureCache::wrapped(canvas::PageCanvas& c, std::string_view text, float size,
                                float width) {
    if (text.size() > kLongestText) return c.measureWrapped(text, size, width);
    std::string key = keyOf('W', size, width, text);
    if (auto it = values_.find(key); it != values_.end()) return it->second;
    const float v = c.measureWrapped(text, size, width);
    if (values_.size() >= kLimit) values_.clear();
    values_.emplace(std::move(key), v);
    return v;
}

}  // namespace qv::player
