#pragma once
#include "TFunclist.h"

#include <QString>

#include <cstdint>

// One compiled statement as the run loop reads it. Parsing a statement is a
// pure function of its text, so the run parses each statement once and keeps
// the result; only a compile replaces the program and drops these.
struct TRunStep {
    enum class TKind : uint8_t { Skip, TechTitle, DrawK, TechName, Call, Operation, Operand, Other };

    TKind Kind = TKind::Skip;
    // The statement in lower case. Texts below may be views of it (made by
    // QString::fromRawData): it never changes while the step lives.
    QString Text;
    QString Name; // lower case; empty for an unnamed statement
    bool Drawn = false;
    QString Expr;
    QString Attrs;

    QString FuncName;
    const TFuncHandler* Handler = nullptr;
    bool Filter = false;      // EMA, EXPMA, SMA, DMA: may wait to run with others
    bool Elementwise = false; // a function of each bar's values alone: may wait too
    bool FilterAhead = false; // a filter call follows, here or later
    // A call's arguments, kept apart: most steps are no call, and a step is
    // made and dropped on every compile.
    const TFuncArgs* Args = nullptr;

    QString Left, Right, Op;

    // Output line, rebuilt only when its default colour changes.
    bool NeedsColor = false;
    QString Line;
    int LineColor = -1;
    bool LineBuilt = false;
    QString ConstLine; // name=expression
};
