#include "native/windows/app/danmaku/danmaku_list.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "internal/codec/text.h"

namespace qv::dm {

std::u16string utf16FromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out.push_back(static_cast<char16_t>(b));
            ++i;
            continue;
        }
        const codec::Utf8Char c = codec::decodeUtf8(text, i);
        i += c.length;
        if (c.value >= 0x10000) {
            const char32_t v = c.value - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c.value));
        }
    }
    return out;
}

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
        if (!std::isfinite(time) || time < 0) continue;
        items.emplace_back(time, e.member("mode").asInt(),
                           utf16FromUtf8(e.member("text").asString()),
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
    out.enabled = enabled.isNull() ? true : enabled.asBool();
    std::string color = settings.member("danmaku_color").asString();
    if (!color.empty()) out.colorSpec = std::move(color);
    const JsonValue& size = settings.member("danmaku_font_size");
    if (!size.isNull()) {
        out.fontSize = std::clamp(size.asInt(), kMinDanmakuFontSize, kMaxDanmakuFontSize);
    }
    return out;
}

int32_t danmakuOpacityFrom(const JsonValue& settings) {
    const JsonValue& opacity = settings.member("danmaku_opacity");
    return opacity.isNull() ? 80 : opacity.asInt();
}

}  // namespace qv::dm
