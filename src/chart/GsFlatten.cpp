// Flattening: every source statement becomes a list of flat statements (one
// call with plain arguments, one binary operation, or one operand), with
// temporaries for nested calls, parentheses and all operations but the last.
#include "gongsi.h"

#include "GsSyntax.h"

#include <vector>

namespace {

QString LineNumberPrefix(int line) { return QStringLiteral("第 ") + QString::number(line + 1) + QStringLiteral(" 行:"); }

// The one quoted part of a statement is hidden behind a placeholder while the
// statement is cut, so its characters are no syntax.
struct TQuoteGuard {
    QString Quoted;
    QString Mark;
    // The text itself when it has no quote, else the text kept in store.
    QStringView Hide(QStringView text, QString& store)
    {
        const qsizetype q1 = text.indexOf(u'\'');
        if (q1 < 0)
            return text;
        const qsizetype q2 = text.indexOf(u'\'', q1 + 1);
        Quoted = (q2 < 0 ? text.sliced(q1) : text.sliced(q1, q2 - q1 + 1)).toString();
        store = text.toString();
        return store.replace(Quoted, Mark, Qt::CaseInsensitive);
    }
    QString Show(QString text) const { return Quoted.isEmpty() ? text : text.replace(Mark, Quoted); }
};

bool IsLetter(QChar ch) { return ch >= u'A' && ch <= u'Z'; }

// The operators outside quotes; afterOpen: the text stands after "(" or
// ",", so that a leading "-" is a sign.
int CountOperators(QStringView text, bool afterOpen)
{
    int n = 0;
    bool quoted = false;
    const char16_t* p = text.utf16();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char cls = CharClass(p[i]);
        if (cls == kPlainChar)
            continue;
        if (cls == kQuoteChar) {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        const char16_t ch = p[i];
        if ((ch == u'<' || ch == u'>') && i + 1 < size && p[i + 1] == u'=')
            ++i;
        else if (ch == u'-' && (i > 0 ? p[i - 1] == u'(' || p[i - 1] == u',' : afterOpen))
            continue;
        ++n;
    }
    return n;
}

// Operators of an argument text as it stands after "(" or ",": a leading
// "-" is the sign of a number, so ABS(-2.5) stays one plain call.
bool HasOperator(QStringView arg) { return CountOperators(arg, true) > 0; }

// The statement's name, by the run loop's separator rule; empty if unnamed.
QStringView StatementName(QStringView statement)
{
    int len = 0;
    const qsizetype at = FindNameSeparator(statement, len);
    return at < 0 ? QStringView() : statement.left(at);
}

int DefinitionCount(QStringView name, const QStringList& program)
{
    int n = 0;
    // A statement of that name starts with it: the cheap test first, as
    // this runs for every reuse candidate against the whole program.
    for (const QString& st : program)
        if (st.startsWith(name, Qt::CaseInsensitive) && StatementName(st).compare(name, Qt::CaseInsensitive) == 0)
            ++n;
    return n;
}

} // namespace

int TGS::OperatorCount(const QString& text) { return CountOperators(text, false); }

QString FindDefinedExpression(const QString& expression, const QStringList& program)
{
    for (const QString& st : program) {
        const qsizetype at = st.indexOf(QStringLiteral(":="));
        if (at <= 0)
            continue;
        const QStringView e = QStringView(st).mid(at + 2);
        if (!e.startsWith(expression))
            continue;
        // Equal once the attribute text (from its comma on) is cut off.
        if (e.size() != expression.size()
            && !(e[expression.size()] == u',' && FindAttributeComma(e) == expression.size()))
            continue;
        // A name defined again holds another value by then: reusing it
        // would make X:(A+B*C)/(B*C) divide a value by itself.
        const QStringView name = QStringView(st).left(at);
        // Nor can a "name" with parentheses stand in for the call: put in
        // its place, it is cut out again, and the compile never ends.
        if (name.contains(u'(') || name.contains(u')'))
            continue;
        if (DefinitionCount(name, program) == 1)
            return name.toString();
    }
    return {};
}

static void AppendNumber(QString& s, qsizetype v)
{
    char16_t digits[20];
    int n = 0;
    do {
        digits[n++] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v > 0);
    while (n > 0)
        s += QChar(digits[--n]);
}

QString TGS::NewTemporary(bool lineForm, int line, const QStringList& program) const
{
    // One allocation: a program makes one per operation.
    QString t;
    t.reserve(24);
    t += lineForm ? u"L_" : u"@_";
    AppendNumber(t, line);
    t += u'_';
    AppendNumber(t, program.size());
    return t;
}

// statement := [ NAME ( ":=" | ":" | "=" ) ] expression [ "," attributes ]
// expression := term { operator term } ; term := operand | NAME "(" args ")" | "(" expression ")"
bool TGS::CompileStatement(QStringView statement, QStringList& program, int line)
{
    TQuoteGuard guard{{}, QStringLiteral("@@@@_s")};
    QString hidden;
    const QStringView s = guard.Hide(statement, hidden);

    int len = 0;
    qsizetype sep = FindNameSeparator(s, len);
    if (sep >= 0 && len == 1 && s[sep] == u'=') {
        // "=" names the statement only when the first "(" comes after it.
        const qsizetype paren = s.indexOf(u'(');
        if (paren < sep)
            sep = -1;
    }
    const QStringView prefix = sep >= 0 ? s.left(sep + len) : QStringView();
    QString expr = s.sliced(sep >= 0 ? sep + len : 0).toString();
    const bool unnamed = prefix.isEmpty();

    if (expr.count(u'(') != expr.count(u')')) {
        LastError = LineNumberPrefix(line) + QStringLiteral("括号不配匹");
        return false;
    }

    QString attrs;
    const qsizetype comma = FindAttributeComma(expr);
    if (comma >= 0) {
        attrs = expr.mid(comma);
        expr.truncate(comma);
    }

    while (expr.contains(u')')) {
        const qsizetype close = expr.indexOf(u')');
        const qsizetype open = expr.lastIndexOf(u'(', close);
        if (open < 0) { // ")" before any "(": balanced count, wrong order
            LastError = LineNumberPrefix(line) + QStringLiteral("括号不配匹");
            return false;
        }
        qsizetype start = open;
        while (start > 0 && IsLetter(expr[start - 1]))
            --start;
        // Views into expr, which changes only once they are used.
        const QStringView name = QStringView(expr).sliced(start, open - start);
        const QStringView inner = QStringView(expr).sliced(open + 1, close - open - 1);
        const bool atStart = start == 0;
        const bool atEnd = close == expr.size() - 1;

        if (!name.isEmpty() && !FuncList.FindFunction(name)) {
            LastError = QStringLiteral("第") + QString::number(line + 1) + QStringLiteral("行 函数:") + name.toString()
                        + QStringLiteral(" 尚不支持!");
            ShowError(LastError);
            return false;
        }
        const bool innerPlain = !HasOperator(inner);
        if (innerPlain && atStart && atEnd) {
            if (!name.isEmpty())
                break; // a single call with plain arguments
            // (C) around the whole expression: the operand itself, not a
            // call of a function without name.
            expr = inner.toString();
            continue;
        }

        QString whole;
        if (name.isEmpty() || innerPlain) {
            whole = name.isEmpty() ? inner.toString() : Concat({name, u"(", inner, u")"});
        } else {
            QStringList args;
            bool ok = true;
            ForEachField(inner, u",", 101, [&](QStringView arg) {
                if (!HasOperator(arg)) {
                    args.append(arg.toString());
                    return true;
                }
                const QString shown = guard.Show(arg.toString());
                QString t = FindDefinedExpression(shown, program);
                if (t.isEmpty()) {
                    t = NewTemporary(atStart && unnamed, line, program);
                    ok = FlattenExpression(Concat({t, u":=", shown}), QString(), line, program);
                }
                args.append(t);
                return ok;
            });
            if (!ok)
                return false;
            whole = Concat({name, u"(", args.join(u','), u")"});
        }
        if (atStart && atEnd) {
            expr = whole;
            break;
        }
        const QString shown = guard.Show(whole);
        QString t = FindDefinedExpression(shown, program);
        if (t.isEmpty()) {
            const bool lineForm = unnamed && (atStart || (close + 1 < expr.size() && expr[close + 1] == u','));
            t = NewTemporary(lineForm, line, program);
            if (!FlattenExpression(Concat({t, u":=", shown}), QString(), line, program))
                return false;
        }
        expr = Concat({QStringView(expr).left(start), t, QStringView(expr).sliced(close + 1)});
    }
    return FlattenExpression(guard.Show(prefix.isEmpty() ? expr : Concat({prefix, expr})), guard.Show(attrs), line, program);
}

namespace {

// expression := [ operand ] { operator operand } ; operator := "*" | "/" | "+" | "-" | "^"
//   | "<" | "<=" | ">=" | ">" | "=" | "|" | "&" ; a "-" after an operator, "(" or "," is a sign
const QString& OperatorToken(QChar ch, bool withEq)
{
    // ORDER OPS
    static const QString kOps[] = {
        QStringLiteral("*"), QStringLiteral("/"), QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("^"),
        QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("="), QStringLiteral("|"), QStringLiteral("&"),
        QStringLiteral("<="), QStringLiteral(">="),
    };
    static const char16_t kChars[] = u"*/+-^<>=|&";
    if (withEq)
        return kOps[ch == u'<' ? 10 : 11];
    const char16_t* at = std::char_traits<char16_t>::find(kChars, 10, ch.unicode());
    return kOps[at - kChars];
}

// Views into expr and into the operator tokens; operators: about how many
// expr holds, to size the list once.
std::vector<QStringView> Tokenize(QStringView expr, int operators)
{
    std::vector<QStringView> tokens;
    tokens.reserve(size_t(2 * operators + 1));
    // An operand is the text since the last operator: its characters and
    // signs are never cut apart.
    qsizetype start = 0;
    bool quoted = false;
    bool afterOp = false;
    const char16_t* p = expr.utf16();
    for (qsizetype i = 0; i < expr.size(); ++i) {
        const unsigned char cls = CharClass(p[i]);
        if (cls == kQuoteChar)
            quoted = !quoted;
        if (quoted || cls != kOperatorChar) {
            afterOp = false;
            continue;
        }
        const QChar ch = p[i];
        const bool sign = ch == u'-' && ((afterOp && i == start) || (i > 0 && (expr[i - 1] == u'(' || expr[i - 1] == u',')));
        if (sign)
            continue;
        tokens.push_back(expr.sliced(start, i - start));
        const bool withEq = (ch == u'<' || ch == u'>') && i + 1 < expr.size() && expr[i + 1] == u'=';
        tokens.push_back(OperatorToken(ch, withEq));
        if (withEq)
            ++i;
        start = i + 1;
        afterOp = true;
    }
    if (start < expr.size())
        tokens.push_back(expr.sliced(start));
    return tokens;
}

QString Joined(QStringView prefix, const std::vector<QStringView>& tokens, const QString& attributes)
{
    qsizetype n = prefix.size() + attributes.size();
    for (QStringView t : tokens)
        n += t.size();
    QString s;
    s.reserve(n);
    s += prefix;
    for (QStringView t : tokens)
        s += t;
    s += attributes;
    return s;
}

} // namespace

// flat := [ NAME ( ":=" | ":" | "=" ) ] expression, with no parentheses but whole
// calls with plain arguments; binding tightest first: "*" "/", "+" "-", "^",
// "<", "<=", ">=", ">", "=", "|", "&".
bool TGS::FlattenExpression(const QString& statement, const QString& attributes, int line, QStringList& program)
{
    auto append = [&](const QString& st) {
        if (program.size() >= MaxProgramSize) {
            LastError = LineNumberPrefix(line) + QStringLiteral("公式过长!");
            return false;
        }
        program.append(st);
        return true;
    };
    int len = 0;
    const qsizetype sep = FindNameSeparator(statement, len);
    const QStringView prefix = sep >= 0 ? QStringView(statement).left(sep + len) : QStringView();
    const QStringView expr = QStringView(statement).sliced(sep >= 0 ? sep + len : 0);
    const int operators = CountOperators(expr, false);
    if (operators <= 1)
        return append(statement + attributes);

    std::vector<QStringView> tok = Tokenize(expr, operators);
    auto mismatch = [&] {
        LastError = LineNumberPrefix(line) + QStringLiteral("运算符不配匹!");
        return false;
    };
    if (tok.size() % 2 == 0)
        return mismatch();
    if (tok.size() < 4)
        return append(Joined(prefix, tok, attributes));

    // One pass per rule: reduce at every matching operator from the left,
    // and stop as soon as three tokens remain, so the last operation stays
    // in the statement itself.
    bool ok = true;
    // The temporaries' names, which tokens view: a name's characters stay
    // in place when the vector grows.
    std::vector<QString> temps;
    temps.reserve(tok.size() / 2);
    auto pass = [&](auto matches) {
        // In place: tok[0 .. w) is the output so far, never ahead of j.
        size_t w = 1;
        const size_t n = tok.size();
        for (size_t j = 1; j + 1 < n; j += 2) {
            if (ok && w + (n - j) > 3 && matches(tok[j])) {
                const QString& t = temps.emplace_back(NewTemporary(false, line, program));
                ok = append(Concat({t, u":=", tok[w - 1], tok[j], tok[j + 1]}));
                tok[w - 1] = t;
            } else {
                if (w != j) {
                    tok[w] = tok[j];
                    tok[w + 1] = tok[j + 1];
                }
                w += 2;
            }
        }
        tok.resize(w);
    };
    // ORDER OPS: "*" "/" together, then "+" "-" together, each left to
    // right; then one operator at a time in this order.
    pass([](QStringView t) { return t == u"*" || t == u"/"; });
    pass([](QStringView t) { return t == u"+" || t == u"-"; });
    static const char16_t* const kOrder[] = {u"*", u"/", u"+", u"-", u"^", u"<", u"<=", u">=", u">", u"=", u"|", u"&"};
    for (const char16_t* op : kOrder)
        pass([op](QStringView t) { return t == QStringView(op); });
    if (!ok)
        return false;
    if (tok.size() % 2 == 0)
        return mismatch();
    return append(Joined(prefix, tok, attributes));
}
