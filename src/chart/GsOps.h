#pragma once
// Functions of each bar's values alone: the binary operators of the run
// loop and the element-wise built-ins. One table, so that a step may run
// over a whole series, over a range of bars, or bar by bar inside the loop
// of the recursive filters it waits with, always with the same operations.
#include "GsMath.h"
#include "gongsi.h"

#include <cmath>
#include <cstdint>
#include <numbers>

// ORDER OPS: every operator of the language (the split order is in
// GsRun.cpp); "^" has no rule of its own in the language, here it is the
// power, like POW. Then the one- and two-operand built-ins that map bars.
enum class TBarFn : uint8_t {
    None, Add, Sub, Mul, Div, Ge, Gt, Le, Lt, Eq, Or, And, Pow,
    Sin, Cos, Tan, Asin, Acos, Atan, Abs, Sqrt, Log, Exp, Reverse, Ceiling, Floor, IntPart, Not, Sgn,
    Max, Min, Mod,
};

TBarFn OpCodeOf(const QString& op);

inline double ModValue(double a, double b)
{
    const int64_t x = GsTrunc64(a), y = GsTrunc64(b);
    // No division by zero; -1 would overflow for the smallest integer.
    if (y == 0 || y == -1)
        return 0;
    return double(x % y);
}

// Outside a function's domain the result is 0, like a division by zero.
template <TBarFn F> inline double BarValue(double x, double y)
{
    constexpr double kDeg = std::numbers::pi / 180.0;
    using B = TBarFn;
    if constexpr (F == B::Add) return x + y;
    else if constexpr (F == B::Sub) return x - y;
    else if constexpr (F == B::Mul) return x * y;
    else if constexpr (F == B::Div) {
        // Divided always, by 1 for a zero divisor, so the loop vectorises.
        const double q = x / (y == 0 ? 1.0 : y);
        return y == 0 ? 0.0 : q;
    }
    else if constexpr (F == B::Ge) return x >= y ? 1.0 : 0.0;
    else if constexpr (F == B::Gt) return x > y ? 1.0 : 0.0;
    else if constexpr (F == B::Le) return x <= y ? 1.0 : 0.0;
    else if constexpr (F == B::Lt) return x < y ? 1.0 : 0.0;
    else if constexpr (F == B::Eq) return x == y ? 1.0 : 0.0;
    else if constexpr (F == B::Or) return double(GsTrunc64(x) | GsTrunc64(y));
    else if constexpr (F == B::And) return double(GsTrunc64(x) & GsTrunc64(y));
    else if constexpr (F == B::Pow) return std::pow(x, y);
    else if constexpr (F == B::Sin) return std::sin(x * kDeg);
    else if constexpr (F == B::Cos) return std::cos(x * kDeg);
    else if constexpr (F == B::Tan) return std::tan(x * kDeg);
    else if constexpr (F == B::Asin) return std::fabs(x * kDeg) > 1 ? 0.0 : std::asin(x * kDeg);
    else if constexpr (F == B::Acos) return std::fabs(x * kDeg) > 1 ? 0.0 : std::acos(x * kDeg);
    else if constexpr (F == B::Atan) return std::atan(x * kDeg);
    else if constexpr (F == B::Abs) return std::fabs(x);
    else if constexpr (F == B::Sqrt) return x < 0 ? 0.0 : std::sqrt(x);
    else if constexpr (F == B::Log) return x <= 0 ? 0.0 : std::log10(x);
    else if constexpr (F == B::Exp) return std::exp(x);
    else if constexpr (F == B::Reverse) return -x;
    else if constexpr (F == B::Ceiling) return double(GsTrunc32(std::ceil(x)));
    else if constexpr (F == B::Floor) return double(GsTrunc32(std::floor(x)));
    else if constexpr (F == B::IntPart) return double(GsTrunc64(x));
    else if constexpr (F == B::Not) return x == 0 ? 1.0 : 0.0;
    else if constexpr (F == B::Sgn) return x > 0 ? 1.0 : x == 0 ? 0.0 : -1.0;
    else if constexpr (F == B::Max) return x > y ? x : y;
    else if constexpr (F == B::Min) return x > y ? y : x;
    else if constexpr (F == B::Mod) return ModValue(x, y);
    else return 0.0;
}

// r[i] = f(a, b) for bars from .. to - 1, in one loop per operand shape.
void ApplyBarFn(TBarFn f, const TOperand& a, const TOperand& b, double* r, int from, int to);
