/*
 * Compiles report texts such as "Total: [MONEY(SUM(T.Amt))]" and evaluates them while a report is
 * printed. TRptText::Compile cuts a text into literal parts and bracketed expressions; each
 * expression goes through ParseRptExpression to TParser, a recursive descent parser that builds a
 * tree of TRptExpr nodes. TRptText::Eval later joins the literals with the value of each tree in
 * the given TRptContext. A tree holds names and constants but no report data, so one compiled text
 * serves every record. Parse errors come back as a null tree and a message.
 */
#include "URptExpression.h"

#include "URptContext.h"
#include "URptFormat.h"

#include <cmath>

namespace {

class TConst final : public TRptExpr {
public:
    explicit TConst(QVariant V) : FValue(std::move(V)) { }
    QVariant Eval(TRptContext&) const override { return FValue; }

private:
    QVariant FValue;
};

// The lookup happens in each Eval, which is what lets Sum get a new value after moving the cursor;
// parsing does not check that the source or the field exists.
class TFieldRef final : public TRptExpr {
public:
    TFieldRef(QString S, QString F) : FSource(std::move(S)), FField(std::move(F)) { }
    QVariant Eval(TRptContext& C) const override { return C.Field(FSource, FField); }

private:
    QString FSource, FField;
};

class TVarRef final : public TRptExpr {
public:
    explicit TVarRef(QString N) : FName(std::move(N)) { }
    QVariant Eval(TRptContext& C) const override { return C.Variable(FName); }

private:
    QString FName;
};

class TNegate final : public TRptExpr {
public:
    explicit TNegate(TRptExprPtr A) : FArg(std::move(A)) { }
    QVariant Eval(TRptContext& C) const override { return -RptToNumber(FArg->Eval(C)); }

private:
    TRptExprPtr FArg;
};

// Both sides are evaluated first, as their types decide what '+' means. 1 + 2 + "x" is grouped
// from the left, so it adds the numbers and then joins the text; "x" + 1 + 2 joins twice.
class TBinary final : public TRptExpr {
public:
    TBinary(QChar Op, TRptExprPtr A, TRptExprPtr B) : FOp(Op), FA(std::move(A)), FB(std::move(B)) { }
    QVariant Eval(TRptContext& C) const override
    {
        const QVariant a = FA->Eval(C), b = FB->Eval(C);
        // '+' joins texts when either side is one.
        if (FOp == u'+' && (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString))
            return RptValueText(a) + RptValueText(b);
        const double x = RptToNumber(a), y = RptToNumber(b);
        switch (FOp.unicode()) {
        case u'+': return x + y;
        case u'-': return x - y;
        case u'*': return x * y;
        default: return y == 0 ? QVariant() : QVariant(x / y); // no division by zero
        }
    }

private:
    QChar FOp;
    TRptExprPtr FA, FB;
};

enum class TFunc { Sum, Money, Price, Side, Date, DateTime, Now, Abs };

// FArgs[0] is read without a check because TParser::Call has held the argument count against
// kFuncs; a new function needs its limits there.
class TCall final : public TRptExpr {
public:
    TCall(TFunc F, std::vector<TRptExprPtr> Args) : FFunc(F), FArgs(std::move(Args)) { }
    QVariant Eval(TRptContext& C) const override
    {
        switch (FFunc) {
        case TFunc::Sum: return Sum(C);
        case TFunc::Money: return RptFormatMoney(RptToNumber(FArgs[0]->Eval(C)));
        case TFunc::Price: {
            const double unit = FArgs.size() > 1 ? RptToNumber(FArgs[1]->Eval(C)) : 0.0;
            return RptFormatPrice(RptToNumber(FArgs[0]->Eval(C)), unit);
        }
        case TFunc::Side: return RptFormatSide(int(RptToNumber(FArgs[0]->Eval(C)) != 0));
        case TFunc::Date: return RptFormatDate(FArgs[0]->Eval(C));
        case TFunc::DateTime: return RptFormatDateTime(FArgs[0]->Eval(C));
        case TFunc::Now: return C.Now();
        case TFunc::Abs: return std::fabs(RptToNumber(FArgs[0]->Eval(C)));
        }
        return {};
    }

private:
    // Walks every record of the band's source; the cursor comes back after.
    QVariant Sum(TRptContext& C) const
    {
        // TRptEngine::PrintBand sets no source for data bands, nor for bands that name none, and
        // SUM is then 0.
        TRptDataSource* s = C.AggregateSource;
        if (!s)
            return 0.0;
        // A page footer printed on a break can sum the very source whose records are being
        // printed; PrintDataBand has already set its cursor by then and relies on finding it
        // unchanged.
        const int keep = s->Cursor();
        double total = 0;
        for (int i = 0; i < s->RecordCount(); ++i) {
            s->SetCursor(i);
            total += RptToNumber(FArgs[0]->Eval(C));
        }
        s->SetCursor(keep);
        return total;
    }

    TFunc FFunc;
    std::vector<TRptExprPtr> FArgs;
};

struct TFuncInfo {
    const char* Name;
    TFunc Func;
    int MinArgs, MaxArgs;
};

// Name, function, argument counts: the only functions a template can call.
constexpr TFuncInfo kFuncs[] = {
    {"SUM", TFunc::Sum, 1, 1}, {"MONEY", TFunc::Money, 1, 1}, {"PRICE", TFunc::Price, 1, 2},
    {"SIDE", TFunc::Side, 1, 1}, {"DATE", TFunc::Date, 1, 1}, {"DATETIME", TFunc::DateTime, 1, 1},
    {"NOW", TFunc::Now, 0, 0}, {"ABS", TFunc::Abs, 1, 1},
};

// expr := term (('+'|'-') term)* ; term := unary (('*'|'/') unary)* ;
// unary := '-' unary | primary ; primary := number | string | '(' expr ')'
//        | name '(' [expr {',' expr}] ')' | name '.' name | name
class TParser final {
public:
    explicit TParser(const QString& S) : FS(S) { }

    TRptExprPtr Parse(QString& Error)
    {
        TRptExprPtr e = Expr();
        SkipSpace();
        if (e && FPos < FS.size())
            Fail(QStringLiteral("unexpected '%1'").arg(FS[FPos]));
        if (!FError.isEmpty()) {
            Error = FError + QStringLiteral(" at %1 in \"%2\"").arg(FPos).arg(FS.left(80));
            return nullptr;
        }
        return e;
    }

private:
    TRptExprPtr Fail(const QString& Message)
    {
        if (FError.isEmpty())
            FError = Message;
        return nullptr;
    }

    void SkipSpace()
    {
        while (FPos < FS.size() && FS[FPos].isSpace())
            ++FPos;
    }

    bool Take(QChar C)
    {
        SkipSpace();
        if (FPos < FS.size() && FS[FPos] == C) {
            ++FPos;
            return true;
        }
        return false;
    }

    TRptExprPtr Expr()
    {
        // Each bracket and each function argument enters here again, so the depth limit bounds the
        // recursion. A failed return leaves FDepth raised, which no longer matters, since any
        // failure ends the whole parse.
        if (++FDepth > kRptMaxExprDepth)
            return Fail(QStringLiteral("expression nested too deeply"));
        TRptExprPtr e = Term();
        // Joining the tree so far with each new operand groups from the left: 7 - 2 - 1 is (7 - 2)
        // - 1 = 4. Such a chain adds nothing to FDepth, yet its tree gets one level deeper per
        // operator, bounded by the length limit in ParseRptExpression.
        while (e) {
            const QChar op = Take(u'+') ? u'+' : (Take(u'-') ? u'-' : QChar());
            if (op.isNull())
                break;
            TRptExprPtr r = Term();
            e = r ? std::make_shared<TBinary>(op, e, r) : nullptr;
        }
        --FDepth;
        return e;
    }

    TRptExprPtr Term()
    {
        TRptExprPtr e = Unary();
        while (e) {
            const QChar op = Take(u'*') ? u'*' : (Take(u'/') ? u'/' : QChar());
            if (op.isNull())
                break;
            TRptExprPtr r = Unary();
            e = r ? std::make_shared<TBinary>(op, e, r) : nullptr;
        }
        return e;
    }

    // The minus binds tighter than * and /, so 2 * -3 is allowed and -2 * 3 is (-2) * 3. A run of
    // minus signs recurses too and shares the depth limit.
    TRptExprPtr Unary()
    {
        if (!Take(u'-'))
            return Primary();
        if (++FDepth > kRptMaxExprDepth)
            return Fail(QStringLiteral("expression nested too deeply"));
        TRptExprPtr a = Unary();
        --FDepth;
        return a ? std::make_shared<TNegate>(a) : nullptr;
    }

    TRptExprPtr Primary()
    {
        SkipSpace();
        if (FPos >= FS.size())
            return Fail(QStringLiteral("expression ends early"));
        const QChar c = FS[FPos];
        if (c.isDigit() || c == u'.')
            return Number();
        if (c == u'"')
            return String();
        if (Take(u'(')) {
            TRptExprPtr e = Expr();
            if (e && !Take(u')'))
                return Fail(QStringLiteral("')' expected"));
            return e;
        }
        if (IsNameStart(c))
            return NameRef();
        return Fail(QStringLiteral("unexpected '%1'").arg(c));
    }

    static bool IsNameStart(QChar c) { return c.isLetter() || c == u'_'; }
    static bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

    QString Name()
    {
        const qsizetype start = FPos;
        while (FPos < FS.size() && IsNameChar(FS[FPos]))
            ++FPos;
        return FS.mid(start, FPos - start);
    }

    TRptExprPtr Number()
    {
        const qsizetype start = FPos;
        while (FPos < FS.size() && (FS[FPos].isDigit() || FS[FPos] == u'.'))
            ++FPos;
        bool ok = false;
        const double v = FS.mid(start, FPos - start).toDouble(&ok);
        return ok ? std::make_shared<TConst>(v) : Fail(QStringLiteral("bad number"));
    }

    TRptExprPtr String()
    {
        QString text;
        ++FPos;
        // For "a""b" the loop reads a, sees two quotes and keeps one, reads b, and ends at a quote
        // with no other after it, giving a"b.
        while (FPos < FS.size()) {
            const QChar c = FS[FPos++];
            if (c != u'"') {
                text += c;
                continue;
            }
            if (FPos < FS.size() && FS[FPos] == u'"') { // "" is a quote
                text += c;
                ++FPos;
                continue;
            }
            return std::make_shared<TConst>(text);
        }
        return Fail(QStringLiteral("unterminated string"));
    }

    TRptExprPtr NameRef()
    {
        const QString name = Name();
        // The dot is tried before the bracket, so T.F is a field and cannot be called. A function
        // name without brackets, such as NOW, is read as a variable.
        if (Take(u'.')) {
            SkipSpace();
            if (FPos >= FS.size() || !IsNameStart(FS[FPos]))
                return Fail(QStringLiteral("field name expected"));
            return std::make_shared<TFieldRef>(name, Name());
        }
        SkipSpace();
        if (FPos < FS.size() && FS[FPos] == u'(')
            return Call(name);
        return std::make_shared<TVarRef>(name);
    }

    TRptExprPtr Call(const QString& Name)
    {
        const TFuncInfo* f = nullptr;
        for (const TFuncInfo& i : kFuncs)
            if (Name.compare(QLatin1String(i.Name), Qt::CaseInsensitive) == 0)
                f = &i;
        if (!f)
            return Fail(QStringLiteral("unknown function %1").arg(Name));
        Take(u'(');
        const bool sum = f->Func == TFunc::Sum;
        // A sum inside a sum would walk the records once per record.
        if (sum && FInSum)
            return Fail(QStringLiteral("SUM inside SUM"));
        // Stays set through nested calls, so SUM(ABS(SUM(x))) is refused too. The SUM that set it
        // clears it after its arguments, which allows SUM(x) + SUM(y).
        FInSum = FInSum || sum;
        std::vector<TRptExprPtr> args;
        if (!Take(u')')) {
            do {
                TRptExprPtr a = Expr();
                if (!a)
                    return nullptr;
                args.push_back(a);
            } while (Take(u','));
            if (!Take(u')'))
                return Fail(QStringLiteral("')' expected"));
        }
        if (sum)
            FInSum = false;
        if (int(args.size()) < f->MinArgs || int(args.size()) > f->MaxArgs)
            return Fail(QStringLiteral("wrong number of arguments to %1").arg(Name));
        return std::make_shared<TCall>(f->Func, std::move(args));
    }

    // A reference, so the text must live as long as the parser; ParseRptExpression creates and
    // uses up the parser within one statement.
    const QString& FS;
    qsizetype FPos = 0;
    int FDepth = 0;
    bool FInSum = false;
    QString FError;
};

} // namespace

TRptExprPtr ParseRptExpression(const QString& Source, QString& Error)
{
    if (Source.size() > kRptMaxExprLength) {
        Error = QStringLiteral("expression too long");
        return nullptr;
    }
    return TParser(Source).Parse(Error);
}

bool TRptText::Compile(const QString& Source, QString& Error)
{
    // A text that fails halfway leaves the parts before the error in FParts, so only a true result
    // makes them usable.
    FParts.clear();
    QString literal;
    qsizetype i = 0;
    while (i < Source.size()) {
        const QChar c = Source[i];
        if (c != u'[') {
            literal += c;
            ++i;
            continue;
        }
        if (i + 1 < Source.size() && Source[i + 1] == u'[') {
            literal += c;
            i += 2;
            continue;
        }
        // The expression runs to the first ']' outside a string.
        qsizetype j = i + 1;
        // Lets ["a]b"] end at the second ']'. A doubled quote flips the flag twice, so the scan
        // stays inside the string.
        bool inString = false;
        while (j < Source.size() && (inString || Source[j] != u']')) {
            if (Source[j] == u'"')
                inString = !inString;
            ++j;
        }
        if (j >= Source.size()) {
            Error = QStringLiteral("']' missing in \"%1\"").arg(Source.left(80));
            return false;
        }
        TRptExprPtr e = ParseRptExpression(Source.mid(i + 1, j - i - 1), Error);
        if (!e)
            return false;
        // The pending literal goes in before the expression to keep the order: "A [x] B" gives "A
        // ", x and " B", while "[x][y]" gets no empty part in between.
        if (!literal.isEmpty())
            FParts.push_back({literal, nullptr});
        literal.clear();
        FParts.push_back({QString(), e});
        i = j + 1;
    }
    if (!literal.isEmpty())
        FParts.push_back({literal, nullptr});
    return true;
}

QString TRptText::Eval(TRptContext& Context) const
{
    QString r;
    for (const TPart& p : FParts)
        r += p.Expr ? RptValueText(p.Expr->Eval(Context)) : p.Literal;
    return r;
}

bool TRptText::IsConstant() const
{
    for (const TPart& p : FParts)
        if (p.Expr)
            return false;
    // An empty text is constant too.
    return true;
}
