#include "GsSyntax.h"

static qsizetype FindOutsideQuotes(const QString& s, QStringView what, bool skipAfterCompare)
{
    bool quoted = false;
    const QChar first = what.front();
    const QStringView rest = what.mid(1);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted || c != first || !QStringView(s).sliced(i + 1).startsWith(rest))
            continue;
        if (skipAfterCompare && i > 0 && (s[i - 1] == u'<' || s[i - 1] == u'>'))
            continue;
        return i;
    }
    return -1;
}

qsizetype FindNameSeparator(const QString& s, int& len)
{
    qsizetype at = FindOutsideQuotes(s, u":=", false);
    len = 2;
    if (at >= 0)
        return at;
    len = 1;
    at = FindOutsideQuotes(s, u":", false);
    if (at >= 0)
        return at;
    return FindOutsideQuotes(s, u"=", true);
}

qsizetype FindAttributeComma(const QString& expression)
{
    const qsizetype close = expression.lastIndexOf(u')');
    return expression.indexOf(u',', close < 0 ? 0 : close + 1);
}
