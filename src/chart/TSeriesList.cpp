#include "TSeriesList.h"

// Case folding maps one UTF-16 unit to one, so names of different lengths
// never match: the size test keeps the per-run lookups cheap.
static bool SameName(const QString& a, const QString& b)
{
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

Tbian* TSeriesList::Find(const QString& name) const
{
    for (const auto& s : Items)
        if (SameName(s->Name, name))
            return s.get();
    return nullptr;
}

Tbian* TSeriesList::Add(std::unique_ptr<Tbian> series)
{
    Items.push_back(std::move(series));
    return Items.back().get();
}

bool TSeriesList::Contains(const Tbian* series) const
{
    for (const auto& s : Items)
        if (s.get() == series)
            return true;
    return false;
}
