/*
 * Keeps a table of handlers found by name in either case. Names and Handlers share an index in
 * order of adding, while FByName holds those indices sorted by name for bisection, so adding a
 * name moves no earlier index.
 */
#include "TFunclist.h"

#include "USysDebugLog.h"

#include <algorithm>

// The order of the library's case-insensitive comparison, whose equality
// the lookups keep.
static bool NameBelow(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) < 0; }

int TFunclist::IndexOf(QStringView name) const
{
    // Names are unique in either case, so the one found is the only one.
    const auto at = std::lower_bound(FByName.begin(), FByName.end(), name,
        [this](int i, QStringView key) { return NameBelow(Names[i], key); });
    return at != FByName.end() && Names[*at].compare(name, Qt::CaseInsensitive) == 0 ? *at : -1;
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
    // Names must already hold the new entry, which the comparison reads. With Names b, d, a,
    // FByName is 2, 0, 1; adding c makes it 2, 0, 3, 1.
    const auto at = std::lower_bound(FByName.begin(), FByName.end(), index,
        [this](int a, int b) { return NameBelow(Names[a], Names[b]); });
    FByName.insert(at, index);
}

const TFuncHandler* TFunclist::FindFunction(QStringView name) const
{
    if (name.isEmpty())
        return nullptr;
    const int i = IndexOf(name);
    // An empty handler counts as not found, though its name still blocks a second AddFunction.
    if (i < 0 || !Handlers[i])
        return nullptr;
    return &Handlers[i];
}
