// Money as the service writes it (a number of currency units such as 49.9)
// counted in whole cents. Every comparison, difference and rounding of an
// amount is done on cents, and every amount shown is formatted from them, so
// two screens can never disagree by the binary tail of a float.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

// The amount in cents, rounded from the shortest decimal text that reads back
// as it (half a cent away from zero: 1.005 is 101, 49.9 is 4990). Not a
// number is 0; amounts beyond 2^62 cents saturate there, so the difference
// of two amounts always fits.
int64_t centsOf(double units);

// Cents as currency units with two decimals: "1234.50", "-0.05", "0.00".
std::string formatCents(int64_t cents);

// The whole units that cover the cents (rounded up); 0 for none or less.
int64_t wholeUnitsUp(int64_t cents);

}  // namespace qv
