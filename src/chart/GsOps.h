#pragma once
// The binary operators of the run loop over a range of bars.
#include "gongsi.h"

#include <cstdint>

// ORDER OPS: every operator of the language (the split order is in
// GsRun.cpp); "^" has no rule of its own in the language, here it is the
// power, like POW.
enum class TOpCode : uint8_t { None, Add, Sub, Mul, Div, Ge, Gt, Le, Lt, Eq, Or, And, Pow };

TOpCode OpCodeOf(const QString& op);
// r[i] = a op b for bars from .. to - 1.
void ApplyOp(TOpCode op, const TOperand& a, const TOperand& b, double* r, int from, int to);
