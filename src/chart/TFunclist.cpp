#include "TFunclist.h"

#include "USysDebugLog.h"

#include <algorithm>

static bool IsAscii(QStringView s)
{
    return std::all_of(s.begin(), s.end(), [](QChar ch) { return ch.unicode() < 0x80; });
}

static char16_t AsciiLower(QChar ch)
{
    const char16_t u = ch.unicode();
    return u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u;
}

// <0, 0, >0 as a is below, equal to or above b, ASCII letters of either case alike.
static int AsciiCompare(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = AsciiLower(a[i]), y = AsciiLower(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

int TFunclist::IndexOf(const QString& name) const
{
    if (FAsciiNames && IsAscii(name)) {
        // Names are unique in either case, so the one found is the first.
        const auto at = std::lower_bound(FByName.begin(), FByName.end(), name,
            [this](int i, const QString& key) { return AsciiCompare(Names[i], key) < 0; });
        return at != FByName.end() && AsciiCompare(Names[*at], name) == 0 ? *at : -1;
    }
    for (int i = 0; i < Names.size(); ++i)
        if (Names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TFunclist::AddFunction(const QString& name, TFuncHandler handler)
{
    if (IndexOf(name) >= 0) {
        const QString msg = QStringLiteral("函数表已存在:") + name;
        if (OnMessage)
            OnMessage(msg);
        else
            DebugLog(msg);
        return;
    }
    if (Names.size() >= MaxNames)
        return;
    const int index = int(Names.size());
    Handlers[size_t(index)] = std::move(handler);
    Names.append(name.toLower());
    FAsciiNames = FAsciiNames && IsAscii(Names.back());
    const auto at = std::lower_bound(FByName.begin(), FByName.end(), index,
        [this](int a, int b) { return AsciiCompare(Names[a], Names[b]) < 0; });
    FByName.insert(at, index);
}

const TFuncHandler* TFunclist::FindFunction(const QString& name) const
{
    if (name.isEmpty())
        return nullptr;
    const int i = IndexOf(name);
    if (i < 0 || !Handlers[i])
        return nullptr;
    return &Handlers[i];
}
