#include "TSeriesList.h"

#include <climits>

// Case folding maps one UTF-16 unit to one, so names of different lengths
// never match: the size test keeps the per-run lookups cheap.
static bool SameName(const QString& a, const QString& b)
{
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// ASCII letters fold only onto their other case: lower-casing gives one key
// for all spellings. The list's names are mostly lower-case already.
static QString AsciiKey(const QString& name) { return name.toLower(); }

Tbian* TSeriesList::Find(const QString& name) const
{
    if (!QtPrivate::isAscii(name)) {
        for (const auto& s : Items)
            if (SameName(s->Name, name))
                return s.get();
        return nullptr;
    }
    const int ascii = AsciiFirst.value(AsciiKey(name), INT_MAX);
    for (int i : Others) {
        if (i > ascii)
            break;
        if (SameName(Items[size_t(i)]->Name, name))
            return Items[size_t(i)].get();
    }
    return ascii == INT_MAX ? nullptr : Items[size_t(ascii)].get();
}

Tbian* TSeriesList::Add(std::unique_ptr<Tbian> series)
{
    const int at = int(Items.size());
    if (QtPrivate::isAscii(series->Name)) {
        QString key = AsciiKey(series->Name);
        if (!AsciiFirst.contains(key))
            AsciiFirst.insert(std::move(key), at);
    } else
        Others.push_back(at);
    Items.push_back(std::move(series));
    return Items.back().get();
}

void TSeriesList::Clear()
{
    std::vector<std::unique_ptr<Tbian>>().swap(Items);
    AsciiFirst.clear();
    Others.clear();
}

bool TSeriesList::Contains(const Tbian* series) const
{
    for (const auto& s : Items)
        if (s.get() == series)
            return true;
    return false;
}
