/*
 * Rounds by scaling, rounding to a whole number and scaling back, and reports failure instead of
 * passing on infinities or NaN.
 */
#include "UPriceMath.h"

#include <cmath>
#include <cstdint>

namespace {

// Exact powers of ten up to 10^22; beyond that pow() is as good as it gets.
double PowerOfTen(int n)
{
    static const double exact[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13,
        1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
    if (n >= 0 && n <= 22)
        return exact[n];
    return std::pow(10.0, n);
}

} // namespace

bool TryRoundDecimals(double Value, int Digits, double& Out)
{
    if (!std::isfinite(Value) || Digits < -308 || Digits > 308)
        return false;
    const double scale = PowerOfTen(Digits);
    const double scaled = Value * scale;
    // Finite input can still overflow here: 1e300 with 20 digits scales past the range of a
    // double.
    if (!std::isfinite(scale) || scale == 0 || !std::isfinite(scaled))
        return false;
    // With Digits 2, 0.125 becomes 12.5, then 12, then 0.12, while 0.375 becomes 37.5, then 38,
    // then 0.38.
    const double r = std::nearbyint(scaled) / scale;
    if (!std::isfinite(r))
        return false;
    Out = r;
    return true;
}

double RoundDecimals(double Value, int Digits)
{
    double r = Value;
    TryRoundDecimals(Value, Digits, r);
    return r;
}

bool TryRoundToInt(double Value, int& Out)
{
    if (!std::isfinite(Value))
        return false;
    const double r = std::nearbyint(Value);
    // Tested after rounding and before the cast, since casting an out-of-range double to int is
    // undefined.
    if (r < double(INT32_MIN) || r > double(INT32_MAX))
        return false;
    Out = int(r);
    return true;
}
