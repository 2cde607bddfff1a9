/*
 * Cuts formula statements into their parts by position, without building a syntax tree. ParseStep
 * first finds the name separator, then the attribute comma in the text behind it, and splits what
 * is left into fields. Quotes are handled in two ways: the separator search tracks whether it is
 * inside them, while TFieldText swaps the first quoted part for a mark, cuts the changed text and
 * puts the part back into the fields it returns.
 */
#include "GsSyntax.h"

// One pass for the three separators: the first ":=" ends the search.
static qsizetype FindNameSeparatorQuoted(QStringView s, int& len)
{
    const char16_t* p = s.utf16();
    const qsizetype n = s.size();
    qsizetype colon = -1, equals = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c == u'\'') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == u':') {
            if (i + 1 < n && p[i + 1] == u'=') {
                len = 2;
                return i;
            }
            // Only remembered, as a later ":=" still wins: "a:b:=c" is cut at 3 with length 2.
            if (colon < 0)
                colon = i;
        } else if (c == u'=' && equals < 0 && !(i > 0 && (p[i - 1] == u'<' || p[i - 1] == u'>'))) {
            equals = i;
        }
    }
    len = 1;
    return colon >= 0 ? colon : equals;
}

qsizetype FindNameSeparator(QStringView s, int& len)
{
    if (s.contains(u'\''))
        return FindNameSeparatorQuoted(s, len);
    // Without quotes the library's searches do it.
    qsizetype at = s.indexOf(u":=");
    len = at >= 0 ? 2 : 1;
    if (at >= 0)
        return at;
    at = s.indexOf(u':');
    if (at >= 0)
        return at;
    at = s.indexOf(u'=');
    // Passes over the "=" of "<=" and ">=": in "a>=b=c" the one at 2 is skipped and 4 is returned.
    // An "=" at 0 ends the loop, as nothing precedes it.
    while (at > 0 && (s[at - 1] == u'<' || s[at - 1] == u'>'))
        at = s.indexOf(u'=', at + 1);
    return at;
}

qsizetype FindAttributeComma(QStringView expression)
{
    // In "ma(c,5),colorred" the comma at 4 belongs to the call; the search starts after the ")" at
    // 6 and finds 7.
    const qsizetype close = expression.lastIndexOf(u')');
    return expression.indexOf(u',', close < 0 ? 0 : close + 1);
}

static const QString& FieldMark()
{
    static const QString kMark = QStringLiteral("@@_f");
    return kMark;
}

TFieldText::TFieldText(QStringView text) : Work(text)
{
    const qsizetype q1 = text.indexOf(u'\'');
    if (q1 < 0)
        return;
    const qsizetype q2 = text.indexOf(u'\'', q1 + 1);
    Quoted = (q2 < 0 ? text.sliced(q1) : text.sliced(q1, q2 - q1 + 1)).toString();
    // Every copy of the quoted part, in any letter case, is hidden.
    FHidden = text.toString();
    FHidden.replace(Quoted, FieldMark(), Qt::CaseInsensitive);
    Work = FHidden;
}

QString TFieldText::Shown(QStringView piece) const
{
    QString field = piece.toString();
    if (!Quoted.isEmpty())
        field.replace(FieldMark(), Quoted);
    return field;
}

QString TFieldText::At(QStringView separator, int index) const
{
    if (index < 1 || separator.isEmpty())
        return {};
    qsizetype from = 0;
    // Each pass steps over one field: index 2 of "a,b,c" starts at 2 and ends before the comma at
    // 3.
    for (int cut = 1; cut < index; ++cut) {
        const qsizetype at = Work.indexOf(separator, from);
        if (at < 0)
            return {};
        from = at + separator.size();
    }
    const qsizetype at = Work.indexOf(separator, from);
    return Shown(at < 0 ? Work.sliced(from) : Work.sliced(from, at - from));
}
