/*
 * Reads a comma-separated list of knobs into a scenario. Parse changes a copy and assigns it only
 * after the whole list was accepted, so knobs not named keep the values they had in out.
 */
#include "USimScenario.h"

#include <QStringList>

namespace {

// An empty argument takes the fallback, so a bare "delay" means 200 ms. Zero passes here, and
// knobs that need at least 1 test for it themselves.
bool NumberOr(const QString& text, int fallback, int& value)
{
    if (text.isEmpty()) {
        value = fallback;
        return true;
    }
    bool ok = false;
    value = text.toInt(&ok);
    return ok && value >= 0;
}

bool ApplyKnob(const QString& name, const QString& arg, TSimScenario& s)
{
    if (name == QLatin1String("normal"))
        return true;
    if (name == QLatin1String("delay"))
        return NumberOr(arg, 200, s.ReplyDelayMs);
    // The assignment yields true, which both sets the flag and reports success.
    if (name == QLatin1String("drop"))
        return s.DropReplies = true;
    if (name == QLatin1String("cut"))
        return NumberOr(arg, 1, s.CutPieceBytes) && s.CutPieceBytes > 0;
    if (name == QLatin1String("coalesce"))
        return (s.Coalesce = true) && NumberOr(arg, 20, s.CoalesceMs);
    if (name == QLatin1String("close"))
        return NumberOr(arg, 1, s.CloseAfterMessages) && s.CloseAfterMessages > 0;
    return false;
}

} // namespace

bool TSimScenario::Parse(const QString& names, TSimScenario& out)
{
    TSimScenario s = out;
    for (const QString& item : names.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const QString name = item.left(eq < 0 ? item.size() : eq).trimmed().toLower();
        const QString arg = eq < 0 ? QString() : item.mid(eq + 1).trimmed();
        if (!ApplyKnob(name, arg, s))
            return false;
    }
    out = s;
    return true;
}
