// Sections: the streaming reader of a reply (one pass, no document tree,
// nesting and key counts bounded only by the 16 MiB reply cap), building
// Items from entries, and the list JSON.
#include "internal/danmaku/items.h"

#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>

#include "internal/apiclient/pipeline.h"
#include "internal/codec/text.h"
#include "internal/danmaku/color.h"
#include "internal/danmaku/text.h"

namespace qv::danmaku {
namespace {

using apiclient::Json;

// ---- the reader ------------------------------------------------------------

enum Field { kText, kContent, kTime, kMode, kType, kColor, kFieldCount };
// Indexed by Field, so the order must match the enum: fieldOf returns the index, which then picks
// the slot in an Entry.
constexpr std::array<std::string_view, kFieldCount> kFieldNames = {"text", "content", "time",
                                                                   "mode", "type",    "color"};

// Counts the containers open at once, skipped ones included; opening one more fails the parse.
constexpr int kMaxDepth = 10000;
constexpr int kMaxCaptureDepth = 64;  // a member value that deep reads as null

bool sameName(std::string_view a, std::string_view b) {
    return codec::equalsIgnoringAsciiCase(a, b);
}

int fieldOf(std::string_view key) {
    for (int f = 0; f < kFieldCount; ++f) {
        if (sameName(key, kFieldNames[f])) return f;
    }
    return -1;
}

using Entry = std::array<Json, kFieldCount>;

// Reads {"data": [entry...]} or [entry...] in one pass. The roles of the
// open containers say what a value at each place means.
class Reader : public nlohmann::json::json_sax_t {
  public:
    // An Entry starts with null in all its slots, so a missing member and an explicit null look
    // the same later on.
    std::vector<Entry> entries;

    bool null() override { return scalar(Json()); }
    bool boolean(bool v) override { return scalar(Json(v)); }
    bool number_integer(number_integer_t v) override { return scalar(Json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return scalar(Json(v)); }
    bool number_float(number_float_t v, const string_t&) override {
        // A number a double cannot hold makes the whole reply unreadable.
        if (!std::isfinite(v) && wanted()) return false;
        return scalar(Json(v));
    }
    bool string(string_t& v) override { return scalar(Json(std::move(v))); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(true); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    // A key only sets up what the next value means. Keys inside skipped containers change nothing,
    // so they cannot disturb the state of the entry around them.
    bool key(string_t& k) override {
        switch (top()) {
            case Role::Wrapper:
                nextIsData = sameName(k, "data");
                break;
            case Role::Entry:
                nextField = fieldOf(k);
                break;
            case Role::Capture:
                // The next value uses the key up in place() before a nested container can bring a
                // key of its own.
                captureKey = std::move(k);
                break;
            default:
                break;
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    // Root stands for nothing open yet, Wrapper for the outer object, List for the array of
    // entries and Entry for one comment. Capture is a container inside a wanted member, and Skip
    // one whose content is ignored.
    enum class Role { Root, Wrapper, List, Entry, Capture, Skip };

    Role top() const { return roles.empty() ? Role::Root : roles.back(); }

    // Whether the value now arriving is kept.
    bool wanted() const {
        return (top() == Role::Entry && nextField >= 0) || top() == Role::Capture;
    }

    // Handles a value that is not a container. Returning false stops sax_parse, and
    // parseDanmakuItems then gives the empty list.
    bool scalar(Json v) {
        switch (top()) {
            case Role::Root:
                return false;  // neither an object nor an array
            case Role::Wrapper:
                if (!nextIsData) return true;
                // A null "data" counts as an empty list and also discards the entries of an
                // earlier "data".
                if (!v.is_null()) return false;  // "data" must be an array
                entries.clear();
                return true;
            case Role::List:
                return v.is_null();  // a null entry is an empty one; others are type errors
            case Role::Entry:
                // Overwriting the slot is what lets the last of duplicate names win, also between
                // "time" and "TIME".
                if (nextField >= 0) entries.back()[nextField] = std::move(v);
                return true;
            case Role::Capture:
                place(nlohmann::json(v));
                return true;
            case Role::Skip:
                return true;
        }
        return true;
    }

    bool open(bool object) {
        // Checked before the switch, so that deep nesting inside skipped values is bounded as
        // well.
        if (roles.size() >= static_cast<std::size_t>(kMaxDepth)) return false;
        switch (top()) {
            case Role::Root:
                roles.push_back(object ? Role::Wrapper : Role::List);
                return true;
            case Role::Wrapper:
                if (!nextIsData) {
                    roles.push_back(Role::Skip);
                    return true;
                }
                if (object) return false;
                // A second "data" replaces the entries of the first instead of adding to them.
                entries.clear();
                roles.push_back(Role::List);
                return true;
            case Role::List:
                if (!object) return false;
                // The new entry stays entries.back() until the next object in the list opens, so
                // scalar() and close() can write to it.
                entries.emplace_back();
                nextField = -1;
                roles.push_back(Role::Entry);
                return true;
            case Role::Entry:
                if (nextField < 0) {
                    roles.push_back(Role::Skip);
                    return true;
                }
                // Starts capturing: the container is rebuilt in captured, and close() stores its
                // printed form in this slot.
                captureField = nextField;
                captured = object ? nlohmann::json::object() : nlohmann::json::array();
                stack.assign(1, &captured);
                tooDeep = false;
                roles.push_back(Role::Capture);
                return true;
            case Role::Capture:
                // With 64 levels open, a 65th sets tooDeep. The rest of the value is still parsed,
                // but nested containers are skipped and close() stores null for the whole member.
                if (tooDeep || stack.size() >= static_cast<std::size_t>(kMaxCaptureDepth)) {
                    tooDeep = true;
                    roles.push_back(Role::Skip);
                    return true;
                }
                // The pointers in stack stay valid because only the innermost container grows; a
                // parent gets its next element after the child has closed and been popped.
                stack.push_back(place(object ? nlohmann::json::object() : nlohmann::json::array()));
                roles.push_back(Role::Capture);
                return true;
            case Role::Skip:
                roles.push_back(Role::Skip);
                return true;
        }
        return true;
    }

    bool close() {
        // Skip roles have no pointer in stack, so only a Capture role pops one. An empty stack
        // means that the outermost captured container has just ended.
        Role r = top();
        roles.pop_back();
        if (r == Role::Capture) {
            stack.pop_back();
            if (stack.empty()) {
                // Kept in its compact printed form, which is what reading it
                // as a text or a number sees.
                entries.back()[captureField] =
                    tooDeep ? Json()
                            : Json(captured.dump(-1, ' ', false,
                                                 nlohmann::json::error_handler_t::replace));
                captured = nullptr;
            }
        }
        return true;
    }

    // Adds v to the innermost captured container; returns where it went.
    nlohmann::json* place(nlohmann::json v) {
        nlohmann::json& c = *stack.back();
        if (c.is_object()) {
            // A repeated key finds the existing slot, so its last value wins here too.
            nlohmann::json& slot = c[captureKey];
            slot = std::move(v);
            return &slot;
        }
        c.push_back(std::move(v));
        return &c.back();
    }

    // Open containers from the outside in. Each successful open() pushes one role and each close()
    // pops one.
    std::vector<Role> roles;
    bool nextIsData = false;
    int nextField = -1;
    int captureField = -1;
    nlohmann::json captured;
    // Path from captured down to the innermost open container, one pointer for each Capture role.
    std::vector<nlohmann::json*> stack;
    std::string captureKey;
    bool tooDeep = false;
};

// ---- Items -----------------------------------------------------------------

int truncatedMode(double v) {
    // The limits are tested before the cast because converting a double outside the range of int
    // is undefined. 1.9 gives 1, -1.5 gives -1 and 1e12 gives INT_MAX.
    if (std::isnan(v)) return 0;
    v = std::trunc(v);
    if (v <= INT_MIN) return INT_MIN;
    if (v >= INT_MAX) return INT_MAX;
    return static_cast<int>(v);
}

}  // namespace

std::vector<Item> parseDanmakuItems(std::string_view text) {
    Reader reader;
    // A failed parse discards the entries already read, so a broken reply gives no partial list.
    if (!nlohmann::json::sax_parse(text, &reader)) return {};
    std::vector<Item> items;
    items.reserve(reader.entries.size());
    for (const Entry& e : reader.entries) {
        std::string t = apiclient::anyString(e[kText]);
        std::string_view trimmed = trimSpace(t);
        // Declared outside the if because trimmed may point into it until the text is copied into
        // the Item.
        std::string c;
        if (trimmed.empty()) {
            c = apiclient::anyString(e[kContent]);
            trimmed = trimSpace(c);
        }
        if (trimmed.empty()) continue;
        Item item;
        item.text = std::string(trimmed);
        // "type" counts only when "mode" is missing or null; a "mode" of 0 is kept.
        item.mode = truncatedMode(apiclient::anyFloat(e[kMode].is_null() ? e[kType] : e[kMode]));
        item.time = apiclient::anyFloat(e[kTime]);
        if (!std::isfinite(item.time)) item.time = 0;  // a text such as "inf"
        item.color = danmakuColor(e[kColor]);
        items.push_back(std::move(item));
    }
    return items;
}

// ---- list JSON -------------------------------------------------------------

std::string jsonNumber(double v) {
    // Negative zero is caught here too, as it would print as "-0". JSON has no infinity or NaN.
    if (v == 0 || !std::isfinite(v)) return "0";
    char buf[400];
    double a = std::fabs(v);
    // Fixed form is used from 1e-6 up to just below 1e21, which keeps the digits well within the
    // buffer.
    bool exponent = a < 1e-6 || a >= 1e21;
    auto r = std::to_chars(buf, buf + sizeof buf, v,
                           exponent ? std::chars_format::scientific : std::chars_format::fixed);
    std::string out(buf, r.ptr);
    // 1e-07 is written 1e-7.
    std::size_t n = out.size();
    // to_chars writes at least two exponent digits: "5e-07" becomes "5e-7", while "1.5e-10" has no
    // zero to drop and stays.
    if (exponent && n >= 4 && out[n - 4] == 'e' && out[n - 3] == '-' && out[n - 2] == '0') {
        out.erase(n - 2, 1);
    }
    return out;
}

std::string jsonString(std::string_view s) {
    // dump() with its default handler throws on invalid UTF-8; the replacing handler keeps a
    // damaged comment from ending the call.
    return nlohmann::json(std::string(s))
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string itemsJson(const std::vector<Item>& items) {
    std::string out = "{\"items\":[";
    // Only an estimate to save reallocations; longer texts still fit because the string grows.
    out.reserve(16 + items.size() * 64);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        if (i > 0) out += ',';
        out += "{\"color\":";
        out += jsonString(it.color);
        out += ",\"mode\":";
        out += std::to_string(it.mode);
        out += ",\"text\":";
        out += jsonString(it.text);
        out += ",\"time\":";
        out += jsonNumber(it.time);
        out += '}';
    }
    out += "]}";
    return out;
}

}  // namespace qv::danmaku
