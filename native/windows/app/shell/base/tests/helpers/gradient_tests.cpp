// Colour stops of bullet-comment colour texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/windows/app/shell/base/text_helpers.h"

namespace qv {
namespace {

struct Stop {
    uint32_t colour;
    float position;
};

TEST(GradientHelpers, ParseGradient) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<Stop> want;
    };
    const Case cases[] = {
        {"empty", "", {{0xFFFFFFFF, 0}}},
        {"short form", "#f00", {{0xFF0000FF, 0}}},
        {"short form with alpha", "#abcd", {{0xAABBCCDD, 0}}},
        {"six digits", "#00ff00", {{0x00FF00FF, 0}}},
        {"eight digits with a position", "#ff000080 50%", {{0xFF000080, 0.5f}}},
        {"two stops", "#ff0000 0%, #0000ff 100%", {{0xFF0000FF, 0}, {0x0000FFFF, 1}}},
        {"three without positions",
         "#f00,#0f0,#00f",
         {{0xFF0000FF, 0}, {0x00FF00FF, 0.5f}, {0x0000FFFF, 1}}},
        {"later position raised", "#f00 50%,#0f0 20%", {{0xFF0000FF, 0.5f}, {0x00FF00FF, 0.5f}}},
        {"unset spread between set ones",
         "#f00,#0f0,#00f 50%,#fff",
         {{0xFF0000FF, 0}, {0x00FF00FF, 0.25f}, {0x0000FFFF, 0.5f}, {0xFFFFFFFF, 1}}},
        {"position clamped above", "#f00 150%", {{0xFF0000FF, 1}}},
        {"position clamped below", "#f00 -20%,#00f", {{0xFF0000FF, 0}, {0x0000FFFF, 1}}},
        {"number without a percent sign", "#f00 50 %", {{0xFF0000FF, 0}}},
        {"decimal RGB", "16711680", {{0xFF0000FF, 0}}},
        {"decimal zero is opaque black", "0", {{0x000000FF, 0}}},
        {"decimal too large", "16777216", {{0xFFFFFFFF, 0}}},
        {"nine digits", "123456789", {{0xFFFFFFFF, 0}}},
        {"colour name", "red", {{0xFFFFFFFF, 0}}},
        {"five digits", "#12345", {{0xFFFFFFFF, 0}}},
        {"no byte between two colours", "#ff0000#00ff00", {{0xFF0000FF, 0}}},
        {"gradient with a direction",
         "linear-gradient(90deg, #f00 0%, #00f 100%)",
         {{0xFF0000FF, 0}, {0x0000FFFF, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GradientStop> got = parseGradient(c.text);
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].colour, c.want[i].colour);
            EXPECT_FLOAT_EQ(got[i].position, c.want[i].position);
        }
    }
}

TEST(GradientHelpers, AtMostSixteenStops) {
    std::string text;
    for (int i = 0; i < 17; ++i)
        text += "#0000" + std::string(i < 10 ? "0" : "") + std::to_string(i) + " ";
    std::vector<GradientStop> got = parseGradient(text);
    ASSERT_EQ(got.size(), 16u);
    EXPECT_EQ(got.back().colour, 0x000015FFu);
    EXPECT_FLOAT_EQ(got.front().position, 0);
    EXPECT_FLOAT_EQ(got.back().position, 1);
}

}  // namespace
}  // namespace qv
