#pragma once
// Expressions of report text items: numbers, "strings", Source.Field,
// variables, + - * /, and a fixed set of functions (SUM, MONEY, PRICE, SIDE,
// DATE, DATETIME, NOW, ABS). No scripting: nothing else can be called.

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class TRptContext;

class TRptExpr {
public:
    virtual ~TRptExpr() = default;
    virtual QVariant Eval(TRptContext& Context) const = 0;
};

using TRptExprPtr = std::shared_ptr<const TRptExpr>;

// A text with [expression] parts; "[[" stands for a literal '['.
class TRptText final {
public:
    // False with Error set when the text or one of its expressions is invalid.
    bool Compile(const QString& Source, QString& Error);
    QString Eval(TRptContext& Context) const;
    bool IsConstant() const;

private:
    struct TPart {
        QString Literal;
        TRptExprPtr Expr;
    };
    std::vector<TPart> FParts;
};

// Parses one expression; nullptr with Error on a syntax fault.
TRptExprPtr ParseRptExpression(const QString& Source, QString& Error);

// Longest expression text and deepest nesting a template may hold.
inline constexpr int kRptMaxExprLength = 2000;
inline constexpr int kRptMaxExprDepth = 32;
