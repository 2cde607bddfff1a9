// The run loop and the evaluation of one binary operation.
#include "gongsi.h"

#include "GsLoops.h"
#include "GsMath.h"
#include "GsOps.h"
#include "GsSyntax.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

// Expression and attribute text are each cut to this many characters without an error.
constexpr int kMaxTextPart = 1000;

const QString& DefaultColour(int i)
{
    static const QString kColours[6] = {
        QStringLiteral("colorwhite"), QStringLiteral("coloryellow"), QStringLiteral("colormagenta"),
        QStringLiteral("colorgreen"), QStringLiteral("colorgray"),   QStringLiteral("colorblue"),
    };
    return kColours[i];
}

// ORDER OPS: the order in which the run loop looks for the operator of a flat
// statement. "^" comes before "-" so that a signed right operand stays whole.
const std::array<QString, 12>& SplitOrder()
{
    // The two-character forms come first: with ">" ahead of them, "a>=b" would split into "a" and
    // "=b".
    static const std::array<QString, 12> kSplitOrder = {
        QStringLiteral(">="), QStringLiteral("<="), QStringLiteral("+"), QStringLiteral("*"),
        QStringLiteral("/"),  QStringLiteral("<"),  QStringLiteral(">"), QStringLiteral("="),
        QStringLiteral("|"),  QStringLiteral("&"),  QStringLiteral("^"), QStringLiteral("-"),
    };
    return kSplitOrder;
}

} // namespace

// step := setting | [ NAME sep ] ( call | operand op operand | operand ) [ "," attributes ]
// sep := ":=" | ":" | "=" ; call := NAME "(" [ arg { "," arg } ] ")" ;
// setting := ( "techname" | "techtitle" | "drawk" ) sep text
// st is a new step.
void TGS::ParseStep(TRunStep& st, const QString& statement)
{
    using K = TRunStep::TKind;
    // The views made below point into this string, so Text must not change while the step is in
    // use.
    st.Text = statement.trimmed().toLower();
    const QString& s = st.Text;
    if (s.isEmpty() || s.startsWith(u'#') || s.startsWith(u'*') || s.startsWith(u'{'))
        return;
    // The step's texts are views of Text where nothing keeps them past the
    // step; the call's name and arguments reach the built-ins, which may.
    auto view = [](QStringView part) { return part.isEmpty() ? QString() : QString::fromRawData(part.data(), part.size()); };
    int len = 0;
    const qsizetype sep = FindNameSeparator(s, len);
    const QStringView name = sep >= 0 ? QStringView(s).left(sep) : QStringView();
    st.Name = view(name);
    st.Drawn = sep >= 0 && len == 1 && s[sep] == u':';
    QStringView expr = QStringView(s).sliced(sep >= 0 ? sep + len : 0).left(kMaxTextPart);
    const qsizetype comma = FindAttributeComma(expr);
    if (comma >= 0) {
        st.Attrs = view(expr.sliced(comma + 1).left(kMaxTextPart));
        expr.truncate(comma);
    }
    st.Expr = view(expr);
    static constexpr QStringView kColor = u"color";
    st.NeedsColor = !st.Attrs.contains(kColor);
    static constexpr QStringView kTechTitle = u"techtitle", kDrawK = u"drawk", kTechName = u"techname";
    if (name == kTechTitle || name == kDrawK || name == kTechName) {
        st.Kind = name == kTechTitle ? K::TechTitle : name == kDrawK ? K::DrawK : K::TechName;
        // Kept as the window's title and name.
        st.Expr = expr.toString();
        return;
    }
    // The first "(" and the first ")" bound the arguments, so this relies on flat statements:
    // "ma(close,5)" gives the name "ma" and the arguments "close" and "5".
    const qsizetype open = expr.indexOf(u'('), close = expr.indexOf(u')');
    if (open >= 0 && close >= 0 && open < close) {
        st.Kind = K::Call;
        st.Name = name.toString();
        st.FuncName = view(expr.left(open));
        // More than 20 arguments: the rest is ignored.
        size_t k = 0;
        // The step keeps a pointer to this entry. BuildSteps reserves one entry per statement, so
        // adding later ones does not move it.
        TFuncArgs& args = StepArgs.emplace_back();
        st.Args = &args;
        ForEachField(expr.sliced(open + 1, close - open - 1), u",", MaxCallArgs, [&](QStringView arg) {
            args[k++] = arg.toString();
            return true;
        });
        st.Handler = FuncList.FindFunction(st.FuncName);
        static constexpr QStringView kFilters[] = {u"ema", u"expma", u"sma", u"dma"};
        st.Filter = std::find(std::begin(kFilters), std::end(kFilters), st.FuncName) != std::end(kFilters);
        st.Elementwise = IsElementwiseFunction(st.FuncName);
        return;
    }
    if (open >= 0 || close >= 0) {
        st.Kind = K::Other;
        return;
    }
    for (const QString& op : SplitOrder()) {
        const qsizetype at = expr.indexOf(op);
        if (at < 0)
            continue;
        st.Kind = K::Operation;
        st.Op = op;
        if (expr.contains(u'\'')) {
            const TFieldText t(expr);
            st.Left = t.At(op, 1);
            st.Right = t.At(op, 2);
            return;
        }
        // The operands: before the first operator, and up to the next.
        const QStringView rest = expr.sliced(at + op.size());
        st.Left = view(expr.left(at));
        // indexOf gives -1 when the operator does not occur again, and left(-1) keeps the whole
        // rest.
        st.Right = view(rest.left(rest.indexOf(op)));
        return;
    }
    st.Kind = K::Operand;
    if (!st.Name.isEmpty())
        st.ConstLine = Concat({st.Name, u"=", st.Expr});
}

void TGS::BuildSteps()
{
    Steps.clear();
    Steps.resize(size_t(Program.size()));
    StepArgs.clear();
    StepArgs.reserve(size_t(Program.size()));
    // at(): a list shared with a caller is read, not copied.
    for (qsizetype i = 0; i < Program.size(); ++i)
        ParseStep(Steps[size_t(i)], Program.at(i));
    bool filterAhead = false;
    // Walking backwards marks each step that is a filter call or has one after it: with the only
    // filter at index 2 of 5 steps, 0 to 2 are marked.
    for (auto st = Steps.rbegin(); st != Steps.rend(); ++st) {
        filterAhead = filterAhead || (st->Kind == TRunStep::TKind::Call && st->Filter);
        st->FilterAhead = filterAhead;
    }
    StepsValid = true;
}

// Builds a step's output line and keeps it for later runs. A step without a colour of its own
// takes the next default and moves colour on, wrapping from 5 to 0; the text is rebuilt only when
// that number differs from the last one. Head "ma5" with colour 0 and no attributes gives
// "syline=ma5::colorwhite,".
const QString& TGS::StepLine(TRunStep& st, const QString& head, int& colour)
{
    int c = -1;
    if (st.NeedsColor) {
        c = colour;
        colour = (colour + 1) % 6;
    }
    if (!st.LineBuilt || st.LineColor != c) {
        st.Line.clear();
        st.Line.reserve(7 + head.size() + 2 + 13 + st.Attrs.size());
        st.Line += u"syline=";
        st.Line += head;
        st.Line += u"::";
        if (c >= 0) {
            st.Line += DefaultColour(c);
            st.Line += u',';
        }
        st.Line += st.Attrs;
        st.LineColor = c;
        st.LineBuilt = true;
    }
    return st.Line;
}

// A stop of -1 means no program or no bars, and ClearUnwrittenResults is then not called.
// Otherwise stop is the index of the step that failed, or the number of steps when the loop
// reached its end.
int TGS::Run()
{
    const int stop = RunSteps();
    if (stop >= 0)
        ClearUnwrittenResults();
    return stop;
}

// The flush also follows a failed step, and comes before Run calls ClearUnwrittenResults, so
// filters still waiting are dealt with first.
int TGS::RunSteps()
{
    DeferFilters = true;
    const int stop = RunAllSteps();
    FlushFilters();
    DeferFilters = false;
    return stop;
}

int TGS::RunAllSteps()
{
    using K = TRunStep::TKind;
    if (Program.isEmpty() || BarCount() == 0)
        return -1;
    Outputs.clear();
    Constants.clear();
    PrepareResults();
    // Parsed steps are reused by later runs until StepsValid is cleared or the program's length
    // changes.
    if (!StepsValid || Steps.size() != size_t(Program.size()))
        BuildSteps();
    int colour = 0;
    for (size_t i = 0; i < Steps.size(); ++i) {
        TRunStep& st = Steps[i];
        const int index = int(i);
        switch (st.Kind) {
        case K::Skip: continue;
        case K::TechTitle: TechTitle = st.Expr; continue;
        case K::DrawK: DrawK = st.Expr == u"true" ? 1 : 0; continue;
        case K::TechName: TechName = st.Expr; continue;
        default: break;
        }
        FilterAhead = st.FilterAhead;
        // The step may need a series that a waiting filter has yet to fill, so the queue is
        // flushed before the step does any work.
        if (!Waiting.empty() && StepTouchesFilters(st))
            FlushFilters();
        if (st.Drawn)
            Outputs.append(StepLine(st, st.Name, colour));
        if ((st.Kind == K::Call || st.Kind == K::Operation) && st.Name.isEmpty()) {
            // Later runs keep the name, so outputs depend on the program only.
            const QString name = QStringLiteral("@TT_") + QString::number(index);
            // At index 3, "MA(CLOSE,5)" becomes "@TT_3:=MA(CLOSE,5)". The step's name is set along
            // with it, so Steps still matches Program, and parsing the program again would give
            // the same name.
            Program[index] = name + QStringLiteral(":=") + Program[index];
            st.Name = name.toLower();
        }
        switch (st.Kind) {
        case K::Call:
            if (!st.Handler || !(*st.Handler)(st.Name, st.FuncName, *st.Args))
                return index;
            break;
        case K::Operation:
            if (!BinaryOp(st.Name, st.Left, st.Right, st.Op)) {
                ShowError(StkName + QStringLiteral(":\n第") + QString::number(index + 1) + QStringLiteral("行发现错误:")
                          + Program[index]);
                return index;
            }
            break;
        // Without a name, a constant becomes an output line. With a name, a series is copied to
        // the result, and a constant joins Constants as "name=value" text. An operand that is
        // neither is passed over without stopping the run.
        case K::Operand: {
            double v = 0;
            if (st.Name.isEmpty()) {
                if (GetConstValue(st.Expr, v))
                    Outputs.append(StepLine(st, st.Expr, colour));
            } else if (Tbian* src = FindSeries(st.Expr)) {
                Tbian* r = ResultSeries(st.Name, src->Count);
                if (!r)
                    return index;
                if (r != src)
                    std::copy(src->Values.begin(), src->Values.begin() + r->Count, r->Values.begin());
            } else if (GetConstValue(st.Expr, v, true)) {
                Constants.append(st.ConstLine);
            }
            break;
        }
        default: break;
        }
    }
    return int(Steps.size());
}

// Series are tried before constants, so a series hides a constant of the same name. P is set for a
// series and read bar by bar; a null P means that C holds for the whole range.
bool TGS::ValueOperand(const QString& text, TOperand& op)
{
    if (Tbian* s = FindSeries(text)) {
        op = {s->Values.data(), 0};
        return true;
    }
    double v = 0;
    if (!GetConstValue(text, v, true))
        return false;
    op = {nullptr, v};
    return true;
}

// The first character decides, and a second one counts only if it is "=", so ">=" is Ge. Empty or
// unknown text gives None, for which Range does no work.
TBarFn OpCodeOf(const QString& op)
{
    const char16_t o1 = op.isEmpty() ? 0 : op[0].unicode();
    const bool eq = op.size() > 1 && op[1] == u'=';
    switch (o1) {
    case '+': return TBarFn::Add;
    case '-': return TBarFn::Sub;
    case '*': return TBarFn::Mul;
    case '/': return TBarFn::Div;
    case '>': return eq ? TBarFn::Ge : TBarFn::Gt;
    case '<': return eq ? TBarFn::Le : TBarFn::Lt;
    case '=': return TBarFn::Eq;
    case '|': return TBarFn::Or;
    case '&': return TBarFn::And; // also "&&"
    case '^': return TBarFn::Pow;
    default: return TBarFn::None;
    }
}

namespace {

template <TBarFn F> void Range(const TOperand& a0, const TOperand& b0, double* r, int from, int to)
{
    if constexpr (F != TBarFn::None) {
        // Both operands move on to bar from together with r, so index 0 means the same bar in all
        // three; a constant keeps its null P.
        const TOperand a{a0.P ? a0.P + from : nullptr, a0.C}, b{b0.P ? b0.P + from : nullptr, b0.C};
        ApplyBars(a, b, r + from, to - from, BarValue<F>);
    }
}

using TRangePtr = void (*)(const TOperand&, const TOperand&, double*, int, int);
// Mod has to stay the last value of TBarFn: one placed after it would index past the table.
constexpr size_t kBarFns = size_t(TBarFn::Mod) + 1;

// One entry per function of TBarFn, in its order.
template <size_t... I> constexpr std::array<TRangePtr, kBarFns> RangeTable(std::index_sequence<I...>)
{
    return {&Range<TBarFn(I)>...};
}
constexpr auto kRangeTable = RangeTable(std::make_index_sequence<kBarFns>());

} // namespace

// Works on the bars from "from" up to but not including "to"; an empty range does nothing. The
// table picks the function once per range, outside the loop over the bars, and the index f is not
// checked.
void ApplyBarFn(TBarFn f, const TOperand& a, const TOperand& b, double* r, int from, int to)
{
    if (to > from)
        kRangeTable[size_t(f)](a, b, r, from, to);
}

// Both operands are looked up before the result series is requested, so an unknown operand fails
// before that request is made.
bool TGS::BinaryOp(const QString& name, const QString& left, const QString& right, const QString& op)
{
    TOperand a, b;
    if (!ValueOperand(left, a) || !ValueOperand(right, b))
        return false;
    const int n = BarCount();
    Tbian* rs = ResultSeries(name, n, true);
    if (!rs)
        return false;
    const TBarFn f = OpCodeOf(op);
    // When JoinElementwise returns true, nothing is computed here; otherwise bars 0 to n - 1 are
    // done at once.
    if (!JoinElementwise(f, a, b, rs, n))
        ApplyBarFn(f, a, b, rs->Values.data(), 0, n);
    return true;
}
