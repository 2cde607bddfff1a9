#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// Float-to-int conversions of the formula language. Values come from price
// data and formulas, so NaN, infinities and huge values must not reach a
// plain cast (undefined behaviour): NaN gives 0, the rest is clamped.
inline int64_t GsTrunc64(double x)
{
    if (std::isnan(x))
        return 0;
    if (x >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (x <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return int64_t(x);
}

inline int GsTrunc32(double x)
{
    if (std::isnan(x))
        return 0;
    if (x >= 2147483647.0)
        return std::numeric_limits<int>::max();
    if (x <= -2147483648.0)
        return std::numeric_limits<int>::min();
    return int(x);
}

// Selections by bit masks, for loops where the condition is as random as
// the data: the compiler branches on a conditional move of doubles.
inline double GsPick(bool c, double a, double b)
{
    uint64_t ua, ub;
    std::memcpy(&ua, &a, sizeof ua);
    std::memcpy(&ub, &b, sizeof ub);
    const uint64_t m = uint64_t(0) - uint64_t(c);
    const uint64_t r = (ua & m) | (ub & ~m);
    double d;
    std::memcpy(&d, &r, sizeof d);
    return d;
}
inline int GsPick(bool c, int a, int b) { return b ^ ((a ^ b) & -int(c)); }
