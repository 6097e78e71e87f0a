// Tolerant readers, builders and copy on write.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "native/windows/app/shell/base/json_value.h"

namespace qv {
namespace {

TEST(JsonValueReaders, AsString) {
    struct Case {
        const char* name;
        JsonValue value;
        const char* want;
    };
    const Case cases[] = {
        {"null", JsonValue(), ""},
        {"string", makeJsonString("abc"), "abc"},
        {"true", makeJsonBool(true), "true"},
        {"false", makeJsonBool(false), "false"},
        {"integral", makeJsonNumber(123.0), "123"},
        {"negative zero", makeJsonNumber(-0.0), "0"},
        {"fifteen digits", makeJsonNumber(0.1234567), "0.1234567"},
        {"rounded to fifteen digits", makeJsonNumber(3.14159265358979323), "3.14159265358979"},
        {"sum shown rounded", makeJsonNumber(0.1 + 0.2), "0.3"},
        {"1e15", makeJsonNumber(1e15), "1e+15"},
        {"1e20", makeJsonNumber(1e20), "1e+20"},
        {"one half", makeJsonNumber(2.5), "2.5"},
        // An id sent as a long integer reads back digit for digit.
        {"long integer literal", parseJson("12345678901234567"), "12345678901234567"},
        {"array", parseJson("[1]"), ""},
        {"object", parseJson(R"({"a":1})"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.asString(), c.want);
    }
}

TEST(JsonValueReaders, AsIntAsNumberAsBool) {
    struct Case {
        const char* name;
        std::string json;
        int32_t asInt;
        double asNumber;
        bool asBool;
    };
    const Case cases[] = {
        {"string with blanks and a fraction", R"("  12.9")", 12, 12.9, false},
        {"string of letters", R"("abc")", 0, 0, false},
        {"negative fraction", "-3.7", -3, -3.7, true},
        {"zero", "0", 0, 0, false},
        {"true", "true", 1, 1, true},
        {"false", "false", 0, 0, false},
        {"null", "null", 0, 0, false},
        {"array", "[1]", 0, 0, false},
        {"string Yes", R"("Yes")", 0, 0, true},
        {"string TRUE", R"("TRUE")", 0, 0, true},
        {"string 1", R"("1")", 1, 1, true},
        {"string on", R"("on")", 0, 0, false},
        {"string with a leading plus", R"("+7")", 7, 7, false},
        {"string with all six blanks", "\" \\t\\n\\u000b\\f\\r5\"", 5, 5, false},
        {"hexadecimal string", R"("0x10")", 16, 16, false},
        {"string out of the double range", R"("1e400")", 0, 0, false},
        {"string out of the 32-bit range", R"("3000000000")", 0, 3e9, false},
        {"string inf", R"("inf")", 0, INFINITY, false},
        {"number beyond 32 bits saturates", "1e10", 2147483647, 1e10, true},
        {"negative number beyond 32 bits", "-1e10", -2147483647 - 1, -1e10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JsonValue v = parseJson(c.json);
        EXPECT_EQ(v.asInt(), c.asInt);
        EXPECT_EQ(v.asNumber(), c.asNumber);
        EXPECT_EQ(v.asBool(), c.asBool);
    }
    EXPECT_EQ(makeJsonNumber(std::nan("")).asInt(), 0);
    EXPECT_TRUE(makeJsonNumber(std::nan("")).asBool());
}

TEST(JsonValueReaders, AsInt64KeepsIds) {
    struct Case {
        const char* name;
        std::string json;
        int64_t want;
    };
    const Case cases[] = {
        {"integer literal", "9007199254740993", 9007199254740993LL},
        {"string of digits", R"(" 9007199254740993")", 9007199254740993LL},
        {"string with a fraction", R"("12.9")", 12},
        {"double", "1e3", 1000},
        {"beyond 64 bits saturates", "1e30", INT64_MAX},
        {"string beyond 64 bits", R"("1e30")", 0},
        {"bool", "true", 1},
        {"object", "{}", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseJson(c.json).asInt64(), c.want);
    }
}

TEST(JsonValueReaders, MemberAndAt) {
    JsonValue obj = parseJson(R"({"a":1,"ab":2,"list":[10,20]})");
    EXPECT_EQ(obj.member("a").asInt(), 1);
    EXPECT_EQ(obj.member("ab", 1).asInt(), 1);  // pointer and length
    EXPECT_EQ(obj.member(std::string("ab")).asInt(), 2);
    EXPECT_TRUE(obj.member("A").isNull());
    EXPECT_TRUE(obj.member(nullptr).isNull());
    EXPECT_EQ(&obj.member("missing"), &nullJson());

    const JsonValue& list = obj.member("list");
    EXPECT_EQ(list.at(1).asInt(), 20);
    EXPECT_EQ(&list.at(-1), &nullJson());
    EXPECT_EQ(&list.at(2), &nullJson());
    EXPECT_TRUE(list.member("a").isNull());
    EXPECT_TRUE(makeJsonString("a").member("a").isNull());
    EXPECT_TRUE(obj.at(0).isNull());
    EXPECT_TRUE(makeJsonString("x").asArray().empty());
    EXPECT_TRUE(list.asObject().empty());
    EXPECT_EQ(obj.asObject().size(), 3u);
}

TEST(JsonValueReaders, AsStringList) {
    JsonValue v = parseJson(R"([1,"",true,"x",null,[],2.5])");
    EXPECT_EQ(v.asStringList(), (std::vector<std::string>{"1", "true", "x", "2.5"}));
    EXPECT_TRUE(makeJsonString("x").asStringList().empty());
}

TEST(JsonValueReaders, Items) {
    struct Case {
        const char* name;
        const char* json;
        const char* want;  // the list written as an array
    };
    const Case cases[] = {
        {"array itself", "[1,2]", "[1,2]"},
        {"first member that is an array", R"({"list":5,"data":[1]})", "[1]"},
        {"order of the keys", R"({"data":[2],"results":[1]})", "[1]"},
        {"records", R"({"records":[3]})", "[3]"},
        {"items", R"({"items":[4],"vods":[5]})", "[4]"},
        {"vods", R"({"vods":[5]})", "[5]"},
        {"only one level", R"({"data":{"list":[1]}})", "[]"},
        {"other keys", R"({"rows":[1]})", "[]"},
        {"not a container", "7", "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JsonValue out = makeJsonArray();
        for (const JsonValue& e : parseJson(c.json).items()) appendJsonElement(out, e);
        EXPECT_EQ(out.toJson(), c.want);
    }
}

TEST(JsonValueReaders, FirstPresent) {
    JsonValue v = parseJson(R"({"a":"","b":0,"c":"x","n":null,"f":false,"e":[]})");
    EXPECT_EQ(v.firstPresent("a", "b").toJson(), "0");
    EXPECT_EQ(v.firstPresent("n", "a").toJson(), "null");
    EXPECT_EQ(v.firstPresent("missing", "n", "c").asString(), "x");
    EXPECT_EQ(v.firstPresent("f", "c").toJson(), "false");
    EXPECT_EQ(v.firstPresent("e", "c").toJson(), "[]");
    EXPECT_TRUE(parseJson(R"({"a":null})").firstPresent("a", "b").isNull());
    EXPECT_TRUE(makeJsonNumber(1).firstPresent("a", "b").isNull());
}

TEST(JsonValueBuilders, SetAndAppend) {
    JsonValue v;  // null becomes an object on the first member
    setJsonMember(v, "x", JsonValue());
    setJsonMember(v, "s", makeJsonString("t"));
    setJsonMember(v, "x", makeJsonBool(true));
    setJsonMember(v, "n", JsonValue());
    EXPECT_EQ(v.toJson(), R"({"n":null,"s":"t","x":true})");
    EXPECT_TRUE(v.member("n").isNull());  // present, holding null
    EXPECT_EQ(v.asObject().count("n"), 1u);

    JsonValue a;  // null becomes an array on the first element
    appendJsonElement(a, makeJsonNumber(1));
    appendJsonElement(a, JsonValue());
    appendJsonElement(a, makeJsonString("z"));
    EXPECT_EQ(a.toJson(), R"([1,null,"z"])");

    JsonValue d;
    detachJson(d);  // an empty handle gets a node of kind Null, still read as null
    EXPECT_NE(d.node(), nullptr);
    EXPECT_TRUE(d.isNull());
    EXPECT_EQ(d.toJson(), "null");
    EXPECT_EQ(d.asString(), "");
}

TEST(JsonValueBuilders, CopyOnWriteClonesOneNode) {
    JsonValue a = parseJson(R"({"child":{"k":1},"list":[1]})");
    JsonValue b = a;
    EXPECT_EQ(a.node(), b.node());
    setJsonMember(b, "extra", makeJsonNumber(2));
    EXPECT_NE(a.node(), b.node());
    EXPECT_TRUE(a.member("extra").isNull());
    EXPECT_EQ(b.member("extra").asInt(), 2);
    // Children stay shared until written through their own handle.
    EXPECT_EQ(a.member("child").node(), b.member("child").node());
    EXPECT_EQ(a.member("list").node(), b.member("list").node());

    JsonValue child = b.member("child");
    setJsonMember(child, "k", makeJsonNumber(5));
    setJsonMember(b, "child", child);
    EXPECT_EQ(a.toJson(), R"({"child":{"k":1},"list":[1]})");
    EXPECT_EQ(b.toJson(), R"({"child":{"k":5},"extra":2,"list":[1]})");

    // A handle that holds its node alone is written in place.
    const JsonNode* before = b.node();
    setJsonMember(b, "more", makeJsonNumber(3));
    EXPECT_EQ(b.node(), before);
}

TEST(JsonValueBuilders, StaticEmptiesStayEmpty) {
    JsonValue copy = nullJson();
    setJsonMember(copy, "a", makeJsonNumber(1));
    EXPECT_TRUE(nullJson().isNull());
    EXPECT_EQ(nullJson().node(), nullptr);
    EXPECT_TRUE(makeJsonNumber(1).asArray().empty());
    EXPECT_TRUE(makeJsonNumber(1).asObject().empty());
}

// Small integers and booleans of a parse may share one read-only node with
// every other parse; writing through a handle never reaches that node.
TEST(JsonValueBuilders, WritesNeverReachOtherParses) {
    JsonValue flag = parseJson("true");
    JsonValue count = parseJson("[7]").at(0);
    setJsonMember(flag, "k", makeJsonNumber(1));
    setJsonMember(count, "k", makeJsonNumber(1));
    appendJsonElement(count, makeJsonNumber(2));
    JsonValue again = parseJson(R"({"a":true,"b":7})");
    EXPECT_EQ(again.toJson(), R"({"a":true,"b":7})");
    EXPECT_TRUE(again.member("a").node()->members.empty());
    EXPECT_TRUE(again.member("b").node()->members.empty());
    EXPECT_TRUE(again.member("b").node()->elements.empty());
    EXPECT_EQ(again.member("b").asInt(), 7);
}

// A value parsed on one thread is read on another while the first drops it.
TEST(JsonValueThreads, SharedHandlesAcrossThreads) {
    JsonValue doc = parseJson(R"({"list":[{"id":1,"name":"a"},{"id":2,"name":"b"}]})");
    std::vector<std::thread> threads;
    std::atomic<int> sum{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([copy = doc, &sum]() mutable {
            for (int i = 0; i < 2000; ++i) {
                JsonValue local = copy;
                for (const JsonValue& e : local.member("list").asArray())
                    sum += e.member("id").asInt();
                JsonValue mine = local;
                setJsonMember(mine, "seen", makeJsonNumber(i));  // detaches, never touches `copy`
            }
            copy = JsonValue();
        });
    }
    doc = JsonValue();
    for (auto& th : threads) th.join();
    EXPECT_EQ(sum.load(), 4 * 2000 * 3);
}

}  // namespace
}  // namespace qv
