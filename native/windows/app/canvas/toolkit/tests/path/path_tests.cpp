#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "native/windows/app/canvas/toolkit/geometry.h"
#include "native/windows/app/canvas/toolkit/path_builder.h"

namespace {

using qv::canvas::PathBuilder;
using qv::canvas::Rect;

// Writes every figure operation as one short line, so a case reads as text.
class RecordingSink final : public qv::canvas::PathSink {
  public:
    std::vector<std::string> ops;
    void startFigure() override { ops.push_back("start"); }
    void closeFigure() override { ops.push_back("close"); }
    void addLine(float x1, float y1, float x2, float y2) override {
        ops.push_back("line " + n(x1) + "," + n(y1) + " " + n(x2) + "," + n(y2));
    }
    void addBezier(float x1, float y1, float a, float b, float c, float d, float x2,
                   float y2) override {
        ops.push_back("bezier " + n(x1) + "," + n(y1) + " " + n(a) + "," + n(b) + " " + n(c) + "," +
                      n(d) + " " + n(x2) + "," + n(y2));
    }
    void addArc(float x, float y, float d, float start, float sweep) override {
        ops.push_back("arc " + n(x) + "," + n(y) + " d" + n(d) + " " + n(start) + "+" + n(sweep));
    }
    void addRectangle(const Rect& r) override {
        ops.push_back("rect " + n(r.x) + "," + n(r.y) + " " + n(r.width) + "x" + n(r.height));
    }

  private:
    static std::string n(float v) {
        std::ostringstream o;
        o << v;
        return o.str();
    }
};

std::vector<std::string> svg(const std::string& data, float scale = 1, float dx = 0, float dy = 0) {
    RecordingSink sink;
    PathBuilder(sink).addSvgPath(data, scale, dx, dy);
    return sink.ops;
}

TEST(SvgPath, Commands) {
    struct Case {
        const char* name;
        std::string data;
        float scale, dx, dy;
        std::vector<std::string> want;
    };
    const std::vector<std::string> triangle = {"start", "line 0,0 10,0", "line 10,0 10,10",
                                               "close"};
    const Case cases[] = {
        {"explicit lines", "M0 0L10 0L10 10Z", 1, 0, 0, triangle},
        {"pairs after M are lines", "M0,0 10,0 10,10 Z", 1, 0, 0, triangle},
        {"lower-case ends the reading", "M0 0 l10 0", 1, 0, 0, {"start"}},
        {"H and V", "M5 5 H20 V30", 1, 0, 0, {"start", "line 5,5 20,5", "line 20,5 20,30"}},
        {"scaled and moved",
         "M5 5 H20 V30",
         2,
         1,
         1,
         {"start", "line 11,11 41,11", "line 41,11 41,61"}},
        {"exponent", "M1e1 0 L20 0", 1, 0, 0, {"start", "line 10,0 20,0"}},
        {"curve short of numbers", "M0 0 C1 1 2 2", 1, 0, 0, {"start"}},
        {"curve", "M0 0 C1 1 2 2 3 3", 1, 0, 0, {"start", "bezier 0,0 1,1 2,2 3,3"}},
        {"signs and fractions", "M-1.5+2 L.5-.25", 1, 0, 0, {"start", "line -1.5,2 0.5,-0.25"}},
        {"empty", "", 1, 0, 0, {}},
        {"other command stops", "M0 0 A1 1 0 0 0 2 2 L5 5", 1, 0, 0, {"start"}},
        {"bad number stops", "M0 0 Lx 1", 1, 0, 0, {"start"}},
        {"close keeps the point",
         "M1 1 L2 1 Z L3 3",
         1,
         0,
         0,
         {"start", "line 1,1 2,1", "close", "line 2,1 3,3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(svg(c.data, c.scale, c.dx, c.dy), c.want);
    }
}

// Every step consumes input or ends the reading: data that would make a
// command repeat without reading anything must end, not spin.
TEST(SvgPath, MalformedDataNeverLoops) {
    const char* cases[] = {"M0 0 Z#", "Z;", "M0 0 L1 1 Z Z ???", "M0 0 Z\x01", "Z-", "M0 0 Z."};
    for (const char* data : cases) {
        SCOPED_TRACE(data);
        auto ops = svg(data);
        EXPECT_LE(ops.size(), 6u);
    }
}

TEST(RoundRect, FiguresAndThresholds) {
    struct Case {
        const char* name;
        bool clamped;
        Rect r;
        float radius;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"page: radius 0.8 is plain", false, {0, 0, 20, 10}, 0.8f, {"rect 0,0 20x10"}},
        {"canvas: radius 0.8 gives arcs of 1.6",
         true,
         {0, 0, 20, 10},
         0.8f,
         {"arc 0,0 d1.6 180+90", "arc 18.4,0 d1.6 270+90", "arc 18.4,8.4 d1.6 0+90",
          "arc 0,8.4 d1.6 90+90", "close"}},
        {"pill: 30x10 radius 8",
         false,
         {0, 0, 30, 10},
         8,
         {"arc 0,0 d10 180+90", "arc 20,0 d10 270+90", "arc 20,0 d10 0+90", "arc 0,0 d10 90+90",
          "close"}},
        {"page: narrow rect is plain", false, {1, 2, 1.5f, 10}, 4, {"rect 1,2 1.5x10"}},
        {"canvas: negative width becomes 0", true, {3, 4, -5, 10}, 4, {"rect 3,4 0x10"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        PathBuilder b(sink);
        if (c.clamped) {
            b.addRoundRectClamped(c.r, c.radius);
        } else {
            b.addRoundRect(c.r, c.radius);
        }
        EXPECT_EQ(sink.ops, c.want);
    }
}

TEST(Colors, ConversionToArgbAndHelpers) {
    EXPECT_EQ(qv::canvas::toArgb(0xff231a16u), 0xff161a23u);  // opaque #161A23
    EXPECT_EQ(qv::canvas::toArgb(0x80332211u), 0x80112233u);
    EXPECT_EQ(qv::canvas::opaqueColor(0x00123456u), 0xff123456u);
    EXPECT_EQ(qv::canvas::rgb(0x161A23), 0xff231a16u);
    EXPECT_EQ(qv::canvas::toArgb(qv::canvas::rgb(0x112233, 0x80)), 0x80112233u);
    EXPECT_EQ(qv::canvas::withAlpha(qv::canvas::rgb(0xFF4081), 36), qv::canvas::rgb(0xFF4081, 36));
    EXPECT_EQ(qv::canvas::whiteWithAlpha(0.5), 0x80ffffffu);
    EXPECT_EQ(qv::canvas::whiteWithAlpha(2.0), 0xffffffffu);
    EXPECT_EQ(qv::canvas::whiteWithAlpha(-1.0), 0x00ffffffu);
}

TEST(Rect, ContainsIsHalfOpen) {
    Rect r{10, 20, 30, 40};
    EXPECT_TRUE(r.contains(10, 20));
    EXPECT_TRUE(r.contains(39.9f, 59.9f));
    EXPECT_FALSE(r.contains(40, 30));
    EXPECT_FALSE(r.contains(20, 60));
    EXPECT_FALSE(r.contains(9.9f, 30));
}

}  // namespace
