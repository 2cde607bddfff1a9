#pragma once
// Per-bar loops over value operands. One loop per operand shape, so the
// per-bar work has no branch on the operand kind and vectorises.
#include "gongsi.h"

#include <algorithm>

template <class F> void MapBars(const TOperand& a, double* r, int n, F f)
{
    if (a.P)
        for (int i = 0; i < n; ++i)
            r[i] = f(a.P[i]);
    else
        std::fill(r, r + n, f(a.C));
}

template <class F> void ApplyBars(const TOperand& a, const TOperand& b, double* r, int n, F f)
{
    if (a.P && b.P)
        for (int i = 0; i < n; ++i)
            r[i] = f(a.P[i], b.P[i]);
    else if (a.P)
        for (int i = 0; i < n; ++i)
            r[i] = f(a.P[i], b.C);
    else if (b.P)
        for (int i = 0; i < n; ++i)
            r[i] = f(a.C, b.P[i]);
    else
        for (int i = 0; i < n; ++i)
            r[i] = f(a.C, b.C);
}
