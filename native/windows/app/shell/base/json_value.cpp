// JSON value: handle and node storage, readers, the lenient reader and the
// compact writer.
//
//   1. Handle and node storage (reference counts, copy on write)
//   2. Builders
//   3. Readers, with the number conversions (from_chars / to_chars, so the
//      bytes are the same on every C library)
//   4. Reader of JSON text
//   5. Writer
#include "native/windows/app/shell/base/json_value.h"
#include "native/windows/app/shell/base/text_helpers.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>
#include <utility>

#include "internal/codec/text.h"

namespace qv {

// ---------------------------------------------------------------------------
// 1. Handle and node storage

struct JsonValue::Box {
    std::atomic<int32_t> refs{1};
    // Shared read-only nodes of common scalars: never counted, never freed.
    bool immortal = false;
    JsonNode node;
};

struct JsonAccess {
    static JsonValue adopt(JsonValue::Box* box) noexcept {
        JsonValue v;
        v.box_ = box;
        return v;
    }
    static JsonValue make(JsonType type) {
        auto* box = new JsonValue::Box();
        box->node.type = type;
        return adopt(box);
    }
    // A node that is never counted nor freed, shared by every reader.
    static JsonValue makeImmortal(JsonType type) {
        auto* box = new JsonValue::Box();
        box->immortal = true;
        box->node.type = type;
        return adopt(box);
    }
    // Only for a handle that holds its node alone.
    static JsonNode& node(JsonValue& v) noexcept { return v.box_->node; }

    static void detach(JsonValue& v) {
        if (v.box_ == nullptr) {
            v = make(JsonType::Null);
            return;
        }
        // A handle that holds the node alone may write it in place. Values are
        // written only by the thread that owns them, so no lock is needed.
        if (!v.box_->immortal && v.box_->refs.load(std::memory_order_acquire) == 1) return;
        auto* copy = new JsonValue::Box();
        copy->node = v.box_->node;  // element and member handles are shared, not cloned
        v = adopt(copy);
    }
};

JsonValue::JsonValue(const JsonValue& other) noexcept : box_(other.box_) {
    if (box_ != nullptr && !box_->immortal) box_->refs.fetch_add(1, std::memory_order_relaxed);
}

JsonValue::JsonValue(JsonValue&& other) noexcept : box_(std::exchange(other.box_, nullptr)) {}

JsonValue& JsonValue::operator=(const JsonValue& other) noexcept {
    if (this != &other) {
        JsonValue copy(other);
        std::swap(box_, copy.box_);
    }
    return *this;
}

JsonValue& JsonValue::operator=(JsonValue&& other) noexcept {
    if (this != &other) {
        JsonValue old(std::move(*this));
        box_ = std::exchange(other.box_, nullptr);
    }
    return *this;
}

JsonValue::~JsonValue() {
    if (box_ == nullptr || box_->immortal) return;
    // The last handle needs no locked decrement: nobody else can reach the
    // node to copy it. Skipping the locked operation lets the frees of a large
    // tree overlap their cache misses instead of waiting on each one.
    if (box_->refs.load(std::memory_order_acquire) == 1 ||
        box_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete box_;
    }
}

JsonType JsonValue::type() const noexcept {
    return box_ == nullptr ? JsonType::Null : box_->node.type;
}

const JsonNode* JsonValue::node() const noexcept { return box_ == nullptr ? nullptr : &box_->node; }

namespace {

// Never destroyed: detached workers may still read them while the program exits.
const JsonElements& emptyElements() noexcept {
    alignas(JsonElements) static unsigned char storage[sizeof(JsonElements)];
    static const JsonElements* list = new (storage) JsonElements();
    return *list;
}

const JsonMembers& emptyMembers() noexcept {
    alignas(JsonMembers) static unsigned char storage[sizeof(JsonMembers)];
    static const JsonMembers* map = new (storage) JsonMembers();
    return *map;
}

}  // namespace

const JsonValue& nullJson() noexcept {
    static const JsonValue empty;
    return empty;
}

// ---------------------------------------------------------------------------
// 2. Builders

JsonValue makeJsonObject() { return JsonAccess::make(JsonType::Object); }

JsonValue makeJsonArray() { return JsonAccess::make(JsonType::Array); }

JsonValue makeJsonString(std::string text) {
    JsonValue v = JsonAccess::make(JsonType::String);
    JsonAccess::node(v).text = std::move(text);
    return v;
}

JsonValue makeJsonNumber(double number) {
    JsonValue v = JsonAccess::make(JsonType::Number);
    JsonAccess::node(v).number = number;
    return v;
}

JsonValue makeJsonInteger(int64_t integer) {
    JsonValue v = JsonAccess::make(JsonType::Number);
    JsonNode& n = JsonAccess::node(v);
    n.number = static_cast<double>(integer);
    n.hasInteger = true;
    n.integer = integer;
    return v;
}

JsonValue makeJsonBool(bool boolean) {
    JsonValue v = JsonAccess::make(JsonType::Bool);
    JsonAccess::node(v).boolean = boolean;
    return v;
}

void detachJson(JsonValue& value) { JsonAccess::detach(value); }

void setJsonMember(JsonValue& value, std::string key, const JsonValue& member) {
    detachJson(value);
    JsonNode& n = JsonAccess::node(value);
    if (n.type == JsonType::Null) n.type = JsonType::Object;
    n.members.insert_or_assign(std::move(key), member);
}

void appendJsonElement(JsonValue& value, JsonValue element) {
    detachJson(value);
    JsonNode& n = JsonAccess::node(value);
    if (n.type == JsonType::Null) n.type = JsonType::Array;
    n.elements.push_back(std::move(element));
}

// ---------------------------------------------------------------------------
// 3. Readers

const JsonValue& JsonValue::member(std::string_view key) const noexcept {
    if (type() != JsonType::Object) return nullJson();
    const JsonMembers& m = box_->node.members;
    auto it = m.find(key);
    return it == m.end() ? nullJson() : it->second;
}

const JsonValue& JsonValue::member(const char* key) const noexcept {
    return key == nullptr ? nullJson() : member(std::string_view(key));
}

const JsonValue& JsonValue::member(const char* key, size_t length) const noexcept {
    if (key == nullptr) return length == 0 ? member(std::string_view()) : nullJson();
    return member(std::string_view(key, length));
}

const JsonValue& JsonValue::at(int32_t index) const noexcept {
    if (type() != JsonType::Array || index < 0) return nullJson();
    const JsonElements& e = box_->node.elements;
    return static_cast<size_t>(index) < e.size() ? e[static_cast<size_t>(index)] : nullJson();
}

const JsonElements& JsonValue::asArray() const noexcept {
    return type() == JsonType::Array ? box_->node.elements : emptyElements();
}

const JsonMembers& JsonValue::asObject() const noexcept {
    return type() == JsonType::Object ? box_->node.members : emptyMembers();
}

namespace {

bool isJsonSpace(unsigned char c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The standard string-to-double conversion (leading white space, an optional
// sign, decimal or "0x" hexadecimal, inf and nan; the longest readable prefix),
// done with from_chars so every platform reads the same. False when nothing
// converts or the value is out of range.
bool textToDouble(std::string_view s, double& out) noexcept {
    size_t i = 0;
    while (i < s.size() && isJsonSpace(static_cast<unsigned char>(s[i]))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    if (i >= s.size() || s[i] == '+' || s[i] == '-') return false;
    const char* first = s.data() + i;
    const char* last = s.data() + s.size();
    double v = 0;
    bool converted = false;
    if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X') &&
        first[2] != '+' && first[2] != '-') {
        auto r = std::from_chars(first + 2, last, v, std::chars_format::hex);
        if (r.ec == std::errc::result_out_of_range) return false;
        if (r.ec == std::errc())
            converted = true;
        else
            v = 0, converted = true;  // "0x" alone reads as the 0 before it
    }
    if (!converted) {
        auto r = std::from_chars(first, last, v, std::chars_format::general);
        if (r.ec != std::errc()) return false;
    }
    out = negative ? -v : v;
    return true;
}

int32_t saturateInt32(double d) noexcept {
    if (std::isnan(d)) return 0;
    if (d >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (d <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(d);
}

int64_t saturateInt64(double d) noexcept {
    if (std::isnan(d)) return 0;
    if (d >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

void appendInt64(std::string& out, int64_t v) { out += codec::decimal(v); }

void appendDouble(std::string& out, double v, int precision) {
    char buf[64];
    auto r = precision > 0
                 ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, precision)
                 : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general);
    out.append(buf, r.ptr);
}

bool isSmallIntegral(double d) noexcept {
    return std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15;
}

}  // namespace

std::string JsonValue::asString() const {
    switch (type()) {
        case JsonType::String:
            return box_->node.text;
        case JsonType::Bool:
            return box_->node.boolean ? "true" : "false";
        case JsonType::Number: {
            const JsonNode& n = box_->node;
            std::string out;
            if (n.hasInteger) {
                appendInt64(out, n.integer);
            } else if (isSmallIntegral(n.number)) {
                appendInt64(out, static_cast<int64_t>(n.number));  // -0.0 gives 0
            } else {
                appendDouble(out, n.number, 15);
            }
            return out;
        }
        default:
            return {};
    }
}

double JsonValue::asNumber() const noexcept {
    switch (type()) {
        case JsonType::Number:
            return box_->node.number;
        case JsonType::Bool:
            return box_->node.boolean ? 1 : 0;
        case JsonType::String: {
            double d = 0;
            return textToDouble(box_->node.text, d) ? d : 0;
        }
        default:
            return 0;
    }
}

int32_t JsonValue::asInt() const noexcept {
    switch (type()) {
        case JsonType::Number:
            // Beyond the 32-bit range the value saturates; NaN reads as 0.
            return saturateInt32(box_->node.number);
        case JsonType::Bool:
            return box_->node.boolean ? 1 : 0;
        case JsonType::String: {
            double d = 0;
            if (!textToDouble(box_->node.text, d)) return 0;
            d = std::trunc(d);
            if (!(d >= -2147483648.0 && d <= 2147483647.0)) return 0;
            return static_cast<int32_t>(d);
        }
        default:
            return 0;
    }
}

int64_t JsonValue::asInt64() const noexcept {
    switch (type()) {
        case JsonType::Number:
            return box_->node.hasInteger ? box_->node.integer : saturateInt64(box_->node.number);
        case JsonType::Bool:
            return box_->node.boolean ? 1 : 0;
        case JsonType::String: {
            const std::string& s = box_->node.text;
            size_t i = 0;
            while (i < s.size() && isJsonSpace(static_cast<unsigned char>(s[i]))) ++i;
            size_t j = i < s.size() && s[i] == '+' ? i + 1 : i;
            int64_t v = 0;
            auto r = std::from_chars(s.data() + j, s.data() + s.size(), v);
            if (r.ec == std::errc() && (j == i || s[j] != '-')) {
                const char* end = s.data() + s.size();
                if (r.ptr == end || (*r.ptr != '.' && *r.ptr != 'e' && *r.ptr != 'E' &&
                                     *r.ptr != 'x' && *r.ptr != 'X')) {
                    return v;
                }
            }
            double d = 0;
            if (!textToDouble(s, d)) return 0;
            d = std::trunc(d);
            if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return 0;
            return static_cast<int64_t>(d);
        }
        default:
            return 0;
    }
}

bool JsonValue::asBool() const noexcept {
    switch (type()) {
        case JsonType::Bool:
            return box_->node.boolean;
        case JsonType::Number:
            return !(box_->node.number == 0);
        case JsonType::String: {
            const std::string& s = box_->node.text;
            if (s.size() > 4) return false;
            char low[5] = {};
            for (size_t i = 0; i < s.size(); ++i) {
                char c = s[i];
                low[i] = codec::lowerAscii(c);
            }
            std::string_view t(low, s.size());
            return t == "1" || t == "true" || t == "yes";
        }
        default:
            return false;
    }
}

std::vector<std::string> JsonValue::asStringList() const {
    std::vector<std::string> out;
    for (const JsonValue& e : asArray()) {
        std::string s = e.asString();
        if (!s.empty()) out.push_back(std::move(s));
    }
    return out;
}

std::vector<JsonValue> JsonValue::items() const {
    if (type() == JsonType::Array) return box_->node.elements;
    for (const char* key : {"list", "results", "records", "items", "vods", "data"}) {
        const JsonValue& m = member(key);
        if (m.type() == JsonType::Array) return m.box_->node.elements;
    }
    return {};
}

namespace {

bool isPresent(const JsonValue& v) noexcept {
    switch (v.type()) {
        case JsonType::Null:
            return false;
        case JsonType::String:
            return !v.node()->text.empty();
        default:
            return true;
    }
}

}  // namespace

JsonValue JsonValue::firstPresent(const char* a, const char* b) const {
    for (const char* key : {a, b}) {
        const JsonValue& m = member(key);
        if (isPresent(m)) return m;
    }
    return {};
}

JsonValue JsonValue::firstPresent(const char* a, const char* b, const char* c) const {
    for (const char* key : {a, b, c}) {
        const JsonValue& m = member(key);
        if (isPresent(m)) return m;
    }
    return {};
}

std::string JsonValue::toJson() const {
    std::string out;
    writeJson(out, *this);
    return out;
}

// ---------------------------------------------------------------------------
// 4. Reader of JSON text

namespace {

void skipSpace(JsonCursor& c) noexcept {
    const char* p = c.text.data();
    size_t n = c.text.size();
    while (c.pos < n && isJsonSpace(static_cast<unsigned char>(p[c.pos]))) ++c.pos;
}

bool atEnd(const JsonCursor& c) noexcept { return c.pos >= c.text.size(); }

unsigned char peek(const JsonCursor& c) noexcept {
    return static_cast<unsigned char>(c.text[c.pos]);
}

bool hasLiteral(const JsonCursor& c, std::string_view word) noexcept {
    return c.text.size() - c.pos >= word.size() &&
           std::memcmp(c.text.data() + c.pos, word.data(), word.size()) == 0;
}

bool isNumberByte(unsigned char b) noexcept {
    return (b >= '0' && b <= '9') || b == '.' || b == 'e' || b == 'E';
}

constexpr int kSharedIntegers = 1024;

// The parser hands out one shared node for true, false and each of the small
// integers 0 to 1023 that replies are full of (flags, years, counts, kinds).
const JsonValue& sharedScalar(int index) {
    static const JsonValue* table = [] {
        auto* t = new JsonValue[kSharedIntegers + 2];
        for (int i = 0; i < kSharedIntegers + 2; ++i) {
            const bool number = i < kSharedIntegers;
            t[i] = JsonAccess::makeImmortal(number ? JsonType::Number : JsonType::Bool);
            JsonNode& n = JsonAccess::node(t[i]);
            if (number) {
                n.number = i;
                n.hasInteger = true;
                n.integer = i;
            } else {
                n.boolean = i == kSharedIntegers;
            }
        }
        return t;
    }();
    return table[index];
}

const JsonValue& sharedBool(bool b) {
    return sharedScalar(b ? kSharedIntegers : kSharedIntegers + 1);
}

// The run of number bytes at the cursor, after a sign that step 2 consumed.
JsonValue scanNumber(JsonCursor& c, char sign) {
    const char* p = c.text.data();
    size_t n = c.text.size();
    size_t start = c.pos;
    while (c.pos < n) {
        unsigned char b = static_cast<unsigned char>(p[c.pos]);
        if (isNumberByte(b)) {
            ++c.pos;
        } else if ((b == '+' || b == '-') &&
                   (c.pos == start || p[c.pos - 1] == 'e' || p[c.pos - 1] == 'E')) {
            ++c.pos;
        } else {
            break;
        }
    }
    std::string_view run(p + start, c.pos - start);
    if (run.empty()) return {};
    bool negative = sign == '-';
    if (sign != 0) {
        if (run[0] == '+' || run[0] == '-') return {};  // two signs read as nothing
    } else if (run[0] == '+' || run[0] == '-') {
        negative = run[0] == '-';
        run.remove_prefix(1);
        if (run.empty() || run[0] == '+' || run[0] == '-') return {};
    }

    // Plain integers, the common case, without the general conversion.
    size_t digits = 0;
    while (digits < run.size() && run[digits] >= '0' && run[digits] <= '9') ++digits;
    bool integralPrefix =
        digits > 0 &&
        (digits == run.size() || (run[digits] != '.' && run[digits] != 'e' && run[digits] != 'E'));
    if (integralPrefix && digits <= 18) {
        int64_t v = 0;
        for (size_t i = 0; i < digits; ++i) v = v * 10 + (run[i] - '0');
        if (!negative && v < kSharedIntegers) return sharedScalar(static_cast<int>(v));
        if (negative) v = -v;
        JsonValue out = makeJsonInteger(v);
        if (negative && v == 0) JsonAccess::node(out).number = -0.0;
        return out;
    }

    double d = 0;
    auto r = std::from_chars(run.data(), run.data() + run.size(), d, std::chars_format::general);
    if (r.ec != std::errc()) return {};
    if (negative) d = -d;
    JsonValue out = makeJsonNumber(d);
    // "1e" and "1." keep a digits-only prefix too; integer only when nothing but digits was read.
    size_t used = static_cast<size_t>(r.ptr - run.data());
    if (digits > 0 && used == digits) {
        uint64_t u = 0;
        auto ri = std::from_chars(run.data(), run.data() + digits, u);
        if (ri.ec == std::errc()) {
            if (!negative && u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
                JsonNode& node = JsonAccess::node(out);
                node.hasInteger = true;
                node.integer = static_cast<int64_t>(u);
            } else if (negative && u <= (uint64_t{1} << 63)) {
                JsonNode& node = JsonAccess::node(out);
                node.hasInteger = true;
                node.integer = static_cast<int64_t>(0 - u);
            }
        }
    }
    return out;
}

int hexDigit(unsigned char b) noexcept {
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'a' && b <= 'f') return b - 'a' + 10;
    if (b >= 'A' && b <= 'F') return b - 'A' + 10;
    return 0;  // a byte that is no hex digit counts as 0
}

// Four hex digits from `at`; fewer when the text ends first.
uint32_t readHex4(std::string_view text, size_t at) noexcept {
    uint32_t v = 0;
    for (size_t i = at; i < at + 4 && i < text.size(); ++i) {
        v = v * 16 + static_cast<uint32_t>(hexDigit(static_cast<unsigned char>(text[i])));
    }
    return v;
}

JsonValue parseObject(JsonCursor& c) {
    ++c.pos;  // "{"
    JsonValue obj = makeJsonObject();
    JsonMembers& members = JsonAccess::node(obj).members;
    skipSpace(c);
    if (atEnd(c)) return obj;
    if (peek(c) == '}') {
        ++c.pos;
        return obj;
    }
    for (;;) {
        skipSpace(c);
        // Anything but a key ends the object where it stands, unread.
        if (atEnd(c) || peek(c) != '"') return obj;
        std::string key = parseJsonString(c);
        skipSpace(c);
        if (!atEnd(c) && peek(c) == ':') ++c.pos;
        JsonValue v = parseJsonValue(c);
        members.insert_or_assign(std::move(key), std::move(v));
        skipSpace(c);
        if (atEnd(c)) return obj;
        if (peek(c) == '}') {
            ++c.pos;
            return obj;
        }
        if (peek(c) == ',') ++c.pos;
        if (atEnd(c)) return obj;
    }
}

JsonValue parseArray(JsonCursor& c) {
    ++c.pos;  // "["
    JsonValue arr = makeJsonArray();
    JsonElements& elements = JsonAccess::node(arr).elements;
    skipSpace(c);
    if (atEnd(c)) return arr;
    if (peek(c) == ']') {
        ++c.pos;
        return arr;
    }
    for (;;) {
        skipSpace(c);
        size_t start = c.pos;
        JsonValue v = parseJsonValue(c);
        // A byte that begins no value (and is not a separator) would be read
        // again and again: the array ends there, that byte left unread.
        if (c.pos == start && (atEnd(c) || (peek(c) != ']' && peek(c) != ','))) return arr;
        elements.push_back(std::move(v));
        skipSpace(c);
        if (atEnd(c)) return arr;
        if (peek(c) == ']') {
            ++c.pos;
            return arr;
        }
        if (peek(c) == ',') ++c.pos;
        if (atEnd(c)) return arr;
    }
}

}  // namespace

JsonValue parseJsonValue(JsonCursor& c) {
    skipSpace(c);
    if (atEnd(c)) return {};
    switch (peek(c)) {
        case '{':
        case '[': {
            if (c.depth >= kMaxJsonDepth) {
                // Too deep to recurse safely: the whole parse gives null, and
                // every level above stops at the end of the text.
                c.tooDeep = true;
                c.pos = c.text.size();
                return {};
            }
            ++c.depth;
            JsonValue v = peek(c) == '{' ? parseObject(c) : parseArray(c);
            --c.depth;
            return v;
        }
        case '"':
            return makeJsonString(parseJsonString(c));
        case 't':
            if (hasLiteral(c, "true")) {
                c.pos += 4;
                return sharedBool(true);
            }
            return scanNumber(c, 0);
        case 'f':
            if (hasLiteral(c, "false")) {
                c.pos += 5;
                return sharedBool(false);
            }
            return scanNumber(c, 0);
        case 'n':
            if (hasLiteral(c, "null")) {
                c.pos += 4;
                return {};
            }
            return scanNumber(c, 0);
        case '+':
        case '-': {
            char sign = static_cast<char>(peek(c));
            ++c.pos;
            return scanNumber(c, sign);
        }
        default:
            return scanNumber(c, 0);
    }
}

std::string parseJsonString(JsonCursor& c) {
    std::string out;
    if (atEnd(c) || peek(c) != '"') return out;
    ++c.pos;
    const std::string_view text = c.text;
    const size_t n = text.size();
    while (c.pos < n) {
        // Copy the plain run up to the next quote or backslash in one go.
        size_t run = c.pos;
        while (run < n && text[run] != '"' && text[run] != '\\') ++run;
        out.append(text.data() + c.pos, run - c.pos);
        c.pos = run;
        if (c.pos >= n) break;
        if (text[c.pos] == '"') {
            ++c.pos;
            return out;
        }
        // A backslash.
        if (c.pos + 1 >= n) {
            c.pos = n;
            break;
        }
        const size_t slash = c.pos;
        const char e = text[slash + 1];
        c.pos = slash + 2;
        switch (e) {
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'u': {
                uint32_t cp = readHex4(text, slash + 2);
                c.pos = std::min(slash + 6, n);
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    const size_t next = slash + 6;
                    if (next + 6 <= n && text[next] == '\\' && text[next + 1] == 'u') {
                        uint32_t low = readHex4(text, next + 2);
                        c.pos = next + 6;
                        if (low >= 0xDC00 && low <= 0xDFFF) {
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        }
                        // Otherwise the high half stands alone and the second escape is dropped.
                    }
                }
                codec::appendUtf8(out, cp);
                break;
            }
            default:
                out.push_back(e);  // \" \\ \/ and any other byte read as themselves
                break;
        }
    }
    return out;  // unterminated: what was collected
}

JsonValue parseJson(std::string_view text) {
    if (text.empty()) return {};
    JsonCursor c;
    c.text = text;
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF) {
        c.pos = 3;
    }
    JsonValue v = parseJsonValue(c);
    if (c.tooDeep) return {};
    return v;
}

// ---------------------------------------------------------------------------
// 5. Writer

void writeJsonString(std::string& out, std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    out.push_back('"');
    const char* p = text.data();
    const size_t n = text.size();
    size_t plain = 0;
    for (size_t i = 0; i < n; ++i) {
        unsigned char b = static_cast<unsigned char>(p[i]);
        if (b >= 0x20 && b != '"' && b != '\\') continue;
        out.append(p + plain, i - plain);
        plain = i + 1;
        switch (b) {
            case '\t':
                out.append("\\t", 2);
                break;
            case '\n':
                out.append("\\n", 2);
                break;
            case '\r':
                out.append("\\r", 2);
                break;
            case '"':
                out.append("\\\"", 2);
                break;
            case '\\':
                out.append("\\\\", 2);
                break;
            default: {
                char esc[6] = {'\\', 'u', '0', '0', kHex[b >> 4], kHex[b & 0xF]};
                out.append(esc, 6);
                break;
            }
        }
    }
    out.append(p + plain, n - plain);
    out.push_back('"');
}

namespace {

void writeNumber(std::string& out, const JsonNode& n) {
    if (n.hasInteger) {
        appendInt64(out, n.integer);
    } else if (!std::isfinite(n.number)) {
        out.append("null", 4);  // JSON has no text for these
    } else if (isSmallIntegral(n.number)) {
        appendInt64(out, static_cast<int64_t>(n.number));
    } else {
        // Shortest text that reads back as the same double.
        appendDouble(out, n.number, 0);
    }
}

}  // namespace

void writeJson(std::string& out, const JsonValue& value) {
    const JsonNode* n = value.node();
    if (n == nullptr) {
        out.append("null", 4);
        return;
    }
    switch (n->type) {
        case JsonType::Null:
            out.append("null", 4);
            break;
        case JsonType::Bool:
            if (n->boolean)
                out.append("true", 4);
            else
                out.append("false", 5);
            break;
        case JsonType::Number:
            writeNumber(out, *n);
            break;
        case JsonType::String:
            writeJsonString(out, n->text);
            break;
        case JsonType::Array: {
            out.push_back('[');
            bool first = true;
            for (const JsonValue& e : n->elements) {
                if (!first) out.push_back(',');
                first = false;
                writeJson(out, e);
            }
            out.push_back(']');
            break;
        }
        case JsonType::Object: {
            out.push_back('{');
            bool first = true;
            for (const auto& [key, member] : n->members) {
                if (!first) out.push_back(',');
                first = false;
                writeJsonString(out, key);
                out.push_back(':');
                writeJson(out, member);
            }
            out.push_back('}');
            break;
        }
    }
}

}  // namespace qv
