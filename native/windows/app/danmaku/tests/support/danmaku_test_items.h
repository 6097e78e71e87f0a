// Small helpers for the danmaku tables: items from UTF-8 literals, and the
// schedule's two invariants as checks.
#pragma once

#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "internal/codec/text.h"
#include "native/windows/app/danmaku/danmaku_list.h"
#include "native/windows/app/danmaku/danmaku_schedule.h"

namespace qv::dm::test {

inline DanmakuItem item(double time, const char* text, int32_t mode = 0,
                        const char* color = "#FFFFFF") {
    return DanmakuItem(time, mode, codec::utf8ToUtf16(text), color);
}

// "c7" and the like, built by appending (GCC 12 warns falsely on
// "c" + std::to_string(i)).
inline std::string numbered(const char* prefix, int i) {
    std::string s = prefix;
    s += std::to_string(i);
    return s;
}

inline std::string utf8(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out += "\\u" + std::to_string(static_cast<int>(c));
        }
    }
    return out;
}

// Sorted by time, and no two items of one whole second alike.
inline bool scheduleInvariantsHold(const std::vector<DanmakuItem>& items) {
    std::set<std::tuple<double, int32_t, std::u16string, std::string>> seen;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0 && items[i].time < items[i - 1].time) return false;
        const DanmakuItem& d = items[i];
        if (!seen.emplace(std::floor(d.time), d.mode, d.text, d.color).second) return false;
    }
    return true;
}

inline std::vector<std::string> texts(const std::vector<DanmakuItem>& items) {
    std::vector<std::string> out;
    for (const DanmakuItem& i : items) out.push_back(utf8(i.text));
    return out;
}

}  // namespace qv::dm::test
