// Amounts counted in cents: what the service wrote, never its binary tail.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "native/windows/app/shell/base/money.h"

namespace qv {
namespace {

TEST(Money, CentsAreTheAmountAsWritten) {
    struct Case {
        const char* name;
        double units;
        int64_t want;
    };
    const Case cases[] = {
        {"whole", 30, 3000},
        {"one decimal", 49.9, 4990},
        {"price 0.29", 0.29, 29},
        {"price 19.99", 19.99, 1999},
        {"half a cent up", 1.005, 101},
        {"tie away from zero", 0.125, 13},
        {"negative half a cent", -1.005, -101},
        {"below half a cent", 0.004, 0},
        {"a thousandth", 0.001, 0},
        {"binary tail", 0.1 + 0.2, 30},
        {"carry into the units", 9.995, 1000},
        {"zero", 0, 0},
        {"not a number", std::nan(""), 0},
        {"infinite", std::numeric_limits<double>::infinity(), int64_t{1} << 62},
        {"beyond cents", -1e300, -(int64_t{1} << 62)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(centsOf(c.units), c.want);
    }
}

TEST(Money, CentsAreShownWithTwoDecimals) {
    struct Case {
        int64_t cents;
        const char* want;
    };
    const Case cases[] = {
        {0, "0.00"},         {5, "0.05"},
        {4990, "49.90"},     {-5, "-0.05"},
        {123456, "1234.56"}, {std::numeric_limits<int64_t>::min(), "-92233720368547758.08"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cents);
        EXPECT_EQ(formatCents(c.cents), c.want);
    }
}

// What is still missing of a price, in whole units: the difference of two
// amounts written with one decimal is exact in cents.
TEST(Money, TheMissingWholeUnitsOfAPrice) {
    struct Case {
        const char* name;
        double price, balance;
        int64_t want;
    };
    const Case cases[] = {
        {"99.9 against 49.9", 99.9, 49.9, 50}, {"9.5 against 3.2", 9.5, 3.2, 7},
        {"30 against 12.5", 30, 12.5, 18},     {"one cent short", 100, 99.99, 1},
        {"covered exactly", 300, 300, 0},      {"more than enough", 10, 25.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wholeUnitsUp(centsOf(c.price) - centsOf(c.balance)), c.want);
    }
}

}  // namespace
}  // namespace qv
