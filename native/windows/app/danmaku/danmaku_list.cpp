/*
 * Reads danmaku items and settings out of JSON, with defaults for absent settings. The text
 * overload only parses and hands on to the JsonValue one, so both filter and sort alike. No
 * function here returns an error status, so a caller cannot tell a bad reply from an empty list.
 */
#include "native/windows/app/danmaku/danmaku_list.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "internal/codec/text.h"

namespace qv::dm {

namespace {

// A number, or a text that reads as one; 0 for anything else.
double timeOf(const JsonValue& v) {
    if (v.isNumber() || v.isString()) return v.asNumber();
    return 0;
}

}  // namespace

std::vector<DanmakuItem> danmakuItemsFrom(const JsonValue& reply) {
    const JsonElements& elements = reply.member("items").asArray();
    std::vector<DanmakuItem> items;
    items.reserve(elements.size());
    for (const JsonValue& e : elements) {
        const double time = timeOf(e.member("time"));
        // This has to happen before the sort: a NaN compares false with everything, which breaks
        // the ordering std::stable_sort requires.
        if (!std::isfinite(time) || time < 0) continue;
        items.emplace_back(time, e.member("mode").asInt(),
                           codec::utf8ToUtf16(e.member("text").asString()),
                           e.member("color").asString());
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const DanmakuItem& a, const DanmakuItem& b) { return a.time < b.time; });
    return items;
}

std::vector<DanmakuItem> danmakuItemsFrom(std::string_view reply) {
    return danmakuItemsFrom(parseJson(reply));
}

DanmakuSettings danmakuSettingsFrom(const JsonValue& settings) {
    DanmakuSettings out;
    const JsonValue& enabled = settings.member("danmaku_enabled");
    // Tested for null first, so that an absent member is not read as switched off.
    out.enabled = enabled.isNull() ? true : enabled.asBool();
    std::string color = settings.member("danmaku_color").asString();
    if (!color.empty()) out.colorSpec = std::move(color);
    const JsonValue& size = settings.member("danmaku_font_size");
    if (!size.isNull()) {
        // A stored 50 becomes 40 and a stored 8 becomes 14.
        out.fontSize = std::clamp(size.asInt(), kMinDanmakuFontSize, kMaxDanmakuFontSize);
    }
    return out;
}

int32_t danmakuOpacityFrom(const JsonValue& settings) {
    const JsonValue& opacity = settings.member("danmaku_opacity");
    // Only null takes the default; a stored 0 stays 0.
    return opacity.isNull() ? 80 : opacity.asInt();
}

}  // namespace qv::dm
