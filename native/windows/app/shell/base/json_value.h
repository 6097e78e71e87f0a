// The GUI's JSON value: a shared, reference-counted handle to an immutable
// node, copied on write, with tolerant readers that never fail.
//
//   JsonType, JsonNode, JsonValue   the data model
//   nullJson                        the static empty handle
//   parseJson and friends           the lenient reader (never reports an error)
//   writeJson, JsonValue::toJson    the compact writer, object members in byte order
//   make*, setJsonMember, ...       builders; every writer detaches first
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

enum class JsonType : int32_t {
    Null = 0,
    Bool = 1,
    Number = 2,
    String = 3,
    Array = 4,
    Object = 5,
};

class JsonValue;
struct JsonNode;

using JsonElements = std::vector<JsonValue>;
// std::less<> compares keys as unsigned bytes (char_traits) and lets lookups
// use a string_view without building a std::string.
using JsonMembers = std::map<std::string, JsonValue, std::less<>>;

class JsonValue {
  public:
    JsonValue() noexcept = default;
    JsonValue(const JsonValue& other) noexcept;
    JsonValue(JsonValue&& other) noexcept;
    JsonValue& operator=(const JsonValue& other) noexcept;
    JsonValue& operator=(JsonValue&& other) noexcept;
    ~JsonValue();

    // Kind of the value; the empty handle reads as Null.
    JsonType type() const noexcept;
    bool isNull() const noexcept { return type() == JsonType::Null; }
    bool isBool() const noexcept { return type() == JsonType::Bool; }
    bool isNumber() const noexcept { return type() == JsonType::Number; }
    bool isString() const noexcept { return type() == JsonType::String; }
    bool isArray() const noexcept { return type() == JsonType::Array; }
    bool isObject() const noexcept { return type() == JsonType::Object; }

    // The shared node, null for the empty handle. Never write through it.
    const JsonNode* node() const noexcept;

    // Lookups return a stored handle or nullJson(); they allocate nothing.
    const JsonValue& member(const char* key) const noexcept;
    const JsonValue& member(const char* key, size_t length) const noexcept;
    const JsonValue& member(std::string_view key) const noexcept;
    const JsonValue& at(int32_t index) const noexcept;
    const JsonElements& asArray() const noexcept;
    const JsonMembers& asObject() const noexcept;

    std::string asString() const;
    double asNumber() const noexcept;
    // Numbers beyond the 32-bit range saturate (NaN reads 0); a string whose
    // value is out of range reads 0.
    int32_t asInt() const noexcept;
    // Like asInt but 64 bits wide, exact for integral literals (ids beyond 2^53).
    int64_t asInt64() const noexcept;
    bool asBool() const noexcept;
    std::vector<std::string> asStringList() const;
    // The value itself when it is an array, else its first array member among
    // "list", "results", "records", "items", "vods", "data" (one level only).
    std::vector<JsonValue> items() const;
    JsonValue firstPresent(const char* a, const char* b) const;
    JsonValue firstPresent(const char* a, const char* b, const char* c) const;

    std::string toJson() const;

  private:
    struct Box;
    friend struct JsonAccess;
    Box* box_ = nullptr;
};

struct JsonNode {
    JsonType type = JsonType::Null;
    bool boolean = false;
    // An integral number literal that fits 64 bits keeps its exact value, so
    // ids beyond 2^53 survive a parse and a write; `number` holds the nearest double.
    bool hasInteger = false;
    double number = 0;
    int64_t integer = 0;
    std::string text;
    JsonElements elements;
    JsonMembers members;
};

// The one static empty handle (the JSON null).
const JsonValue& nullJson() noexcept;

// State of a parse: the whole text and the next unread byte.
struct JsonCursor {
    std::string_view text;
    size_t pos = 0;
    // Nesting guard: a value nested deeper than kMaxJsonDepth makes the whole parse null.
    int depth = 0;
    bool tooDeep = false;
};

inline constexpr int kMaxJsonDepth = 512;

JsonValue parseJson(std::string_view text);
JsonValue parseJsonValue(JsonCursor& cursor);
std::string parseJsonString(JsonCursor& cursor);

// Appends the compact text of a value, or of one string literal, to `out`.
// Numbers: integers below 10^15 (and exact integers) digit for digit, others
// in the shortest form that reads back as the same double; NaN and infinities,
// which JSON cannot hold, as null.
void writeJson(std::string& out, const JsonValue& value);
void writeJsonString(std::string& out, std::string_view text);

JsonValue makeJsonObject();
JsonValue makeJsonArray();
JsonValue makeJsonString(std::string text);
JsonValue makeJsonNumber(double number);
// An exact 64-bit integer (written back digit for digit).
JsonValue makeJsonInteger(int64_t integer);
JsonValue makeJsonBool(bool boolean);

void setJsonMember(JsonValue& value, std::string key, const JsonValue& member);
void appendJsonElement(JsonValue& value, JsonValue element);
void detachJson(JsonValue& value);

}  // namespace qv
