#include "GsSyntax.h"

static qsizetype FindOutsideQuotes(QStringView s, QStringView what, bool skipAfterCompare)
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
        if (quoted || c != first || !s.sliced(i + 1).startsWith(rest))
            continue;
        if (skipAfterCompare && i > 0 && (s[i - 1] == u'<' || s[i - 1] == u'>'))
            continue;
        return i;
    }
    return -1;
}

qsizetype FindNameSeparator(QStringView s, int& len)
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

qsizetype FindAttributeComma(QStringView expression)
{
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
    for (int cut = 1; cut < index; ++cut) {
        const qsizetype at = Work.indexOf(separator, from);
        if (at < 0)
            return {};
        from = at + separator.size();
    }
    const qsizetype at = Work.indexOf(separator, from);
    return Shown(at < 0 ? Work.sliced(from) : Work.sliced(from, at - from));
}
