// The property every input must keep, shared by the fuzzer and the corpus
// replay: reading never fails or crashes, and the written form of what was
// read reads back as itself.
#pragma once

#include <string>
#include <string_view>

#include "native/windows/app/shell/base/json_value.h"

namespace qv::fuzz {

// Empty when the input behaves; otherwise what went wrong.
inline std::string checkJsonInput(std::string_view text) {
    JsonValue v = parseJson(text);
    const std::string once = v.toJson();
    const std::string twice = parseJson(once).toJson();
    if (once != twice) return "written form does not read back: " + once + " -> " + twice;

    // Every tolerant reader on the value and on its first level.
    (void)v.asString();
    (void)v.asNumber();
    (void)v.asInt();
    (void)v.asInt64();
    (void)v.asBool();
    (void)v.asStringList();
    (void)v.items();
    (void)v.firstPresent("id", "vod_id", "data");
    for (const auto& [key, member] : v.asObject()) {
        if (&v.member(key) != &member) return "member lookup misses key " + key;
        (void)member.asString();
        (void)member.asInt();
        (void)member.asBool();
    }
    for (const JsonValue& e : v.asArray()) {
        (void)e.asString();
        (void)e.asNumber();
    }
    // A write through a copy leaves the original as it was.
    JsonValue copy = v;
    setJsonMember(copy, "fuzz", makeJsonNumber(1));
    if (v.toJson() != once) return "writing a copy changed the original";
    return {};
}

}  // namespace qv::fuzz
