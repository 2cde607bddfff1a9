// Compile entry and source preprocessing: comment lines, the words AND and
// OR, spaces and letter case, statements separated by ";".
#include "gongsi.h"

#include "GsSyntax.h"
#include "USysDebugLog.h"

#include <algorithm>


static constexpr int kMaxFieldsPerLine = 100;

// Lines end at "\r\n", "\n" or "\r"; empty lines count.
static QStringList SplitLines(const QString& text)
{
    QStringList lines;
    // Room for every line at once: a line break ends at most one line.
    lines.reserve(text.count(u'\n') + text.count(u'\r') + 1);
    qsizetype from = 0;
    // The next line feed and carriage return at or after from.
    qsizetype lf = text.indexOf(u'\n'), cr = text.indexOf(u'\r');
    while (lf >= 0 || cr >= 0) {
        const qsizetype at = lf < 0 ? cr : cr < 0 ? lf : std::min(lf, cr);
        lines.append(text.mid(from, at - from));
        from = at + (at == cr && lf == at + 1 ? 2 : 1);
        if (lf >= 0 && lf < from)
            lf = text.indexOf(u'\n', from);
        if (cr >= 0 && cr < from)
            cr = text.indexOf(u'\r', from);
    }
    lines.append(text.mid(from));
    return lines;
}

bool TGS::Compile(const QString& text)
{
    // Each compile reports its own errors; runs of one program report once.
    LastShownError.clear();
    if (text.isEmpty()) {
        LastError = QStringLiteral("程序长度不能为空!");
        ShowError(LastError);
        return false;
    }
    const QStringList lines = SplitLines(text);
    QStringList program;
    // Most programs fit: flattening appends one statement at a time.
    program.reserve(32);
    const bool ok = Preprocess(lines, program);
    if (ok && !program.isEmpty()) {
        ResetProgram();
        Source = lines;
        Program = std::move(program);
        Run();
    }
    return ok;
}

// Words AND/OR become "&" and "|"; outside quotes spaces go and letters are
// upper-cased.
static QString NormalizeLine(QString line)
{
    static const struct {
        QString From, To;
    } kWords[] = {
        {QStringLiteral(")and "), QStringLiteral(")&")}, {QStringLiteral(")and( "), QStringLiteral(")&(")},
        {QStringLiteral(" and "), QStringLiteral("&")},  {QStringLiteral(")or "), QStringLiteral(")|")},
        {QStringLiteral(")or("), QStringLiteral(")|(")},  {QStringLiteral(" or "), QStringLiteral("|")},
    };
    for (const auto& w : kWords)
        line.replace(w.From, w.To, Qt::CaseInsensitive);
    if (!line.contains(u'\'') && QtPrivate::isAscii(line)) {
        // The library's scans do it: upper-casing ASCII changes a-z only.
        line.remove(u' ');
        line = std::move(line).toUpper();
        if (line.endsWith(u';'))
            line.chop(1);
        return line;
    }
    // In place: the text kept is never ahead of the text read.
    QChar* p = line.data();
    qsizetype kept = 0;
    bool quoted = false;
    for (qsizetype i = 0, n = line.size(); i < n; ++i) {
        const char16_t ch = p[i].unicode();
        if (ch == u'\'')
            quoted = !quoted;
        else if (!quoted && ch == u' ')
            continue;
        p[kept++] = !quoted && ch >= u'a' && ch <= u'z' ? QChar(ch - 32) : QChar(ch);
    }
    line.truncate(kept);
    if (line.endsWith(u';'))
        line.chop(1);
    return line;
}

// source := { line } ; line := comment | statement { ";" statement } [ ";" ]
// comment := ( "*" | "#" ) any
bool TGS::Preprocess(const QStringList& source, QStringList& program)
{
    program.clear();
    LastError.clear();
    for (int l = 0; l < source.size(); ++l) {
        const QString trimmed = source[l].trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'*') || trimmed.startsWith(u'#'))
            continue;
        bool ok = true;
        ForEachField(NormalizeLine(trimmed), u";", kMaxFieldsPerLine,
                     [&](QStringView field) { return ok = CompileStatement(field, program, l); });
        if (!ok)
            return false;
    }
    return true;
}

QString TGS::SplitField(const QString& text, const QString& separator, int index)
{
    return TFieldText(text).At(separator, index);
}

uint32_t TGS::ColorOf(const QString& word) const
{
    // Windows colour values, red in the low byte.
    static const struct {
        const char16_t* Name;
        uint32_t Value;
    } kColours[] = {
        {u"COLORBLACK", 0x000000},        {u"COLORBLUE", 0xFF0000},      {u"COLORGREEN", 0x00FF00},
        {u"COLORCYAN", 0xFFFF00},         {u"COLORRED", 0x0000FF},       {u"COLORMAGENTA", 0xFF00FF},
        {u"COLORBROWN", 0x000080},        {u"COLORLIGHTGRAY", 0xC0C0C0}, {u"COLORGRAY", 0x808080},
        {u"COLORLIGHTBLUE", 0x800000},    {u"COLORLIGHTGREEN", 0x008000}, {u"COLORLIGHTCYAN", 0x808000},
        {u"COLORLIGHTRED", 0x000080},     {u"COLORLIGHTMAGENTA", 0x800080}, {u"COLORYELLOW", 0x00FFFF},
        {u"COLORWHITE", 0xFFFFFF},
    };
    QString w = word.toUpper();
    if (!w.contains(u"COLOR")) {
        bool found = false;
        for (const QString& line : Constants) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq == w.size() && QStringView(line).left(eq).compare(w, Qt::CaseInsensitive) == 0) {
                w = line.mid(eq + 1).toUpper();
                found = true;
                break;
            }
        }
        if (!found)
            return 0xFFFFFF;
    }
    for (const auto& c : kColours)
        if (w == QStringView(c.Name))
            return c.Value;
    if (w.size() == 11 && w.startsWith(u"COLOR")) {
        // Six characters that are not all hexadecimal digits: white.
        uint32_t v = 0;
        for (QChar ch : QStringView(w).mid(5)) {
            const char16_t u = ch.unicode();
            const int d = (u >= '0' && u <= '9') ? u - '0' : (u >= 'A' && u <= 'F') ? u - 'A' + 10 : -1;
            if (d < 0)
                return 0xFFFFFF;
            v = v * 16 + uint32_t(d);
        }
        return v;
    }
    return 0xFFFFFF;
}

int TGS::ShowError(const QString& text)
{
    // Runs happen on every tick: the same error is shown once, not per run.
    if (text == LastShownError)
        return 0;
    LastShownError = text;
    if (Reporter)
        Reporter->ShowError(text);
    else
        DebugLog(text);
    return 0;
}
