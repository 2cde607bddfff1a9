/*
 * Builds a record class's property table and answers lookups in it. The constructor merges base
 * and own entries and sorts them with ComparePropNames, and that order is what a walk over the
 * table yields. Find doesn't use the order: it scans from the front with a stricter, letters-only
 * case folding.
 */
#include "URecord.h"

#include <algorithm>

namespace {

// Names are ASCII identifiers; a non-Latin-1 code is compared by its low byte.
inline unsigned NameKey(QChar c)
{
    // Clearing bit 5 maps 'a' (0x61) to 'A' (0x41) but moves digits too: '1' (0x31) becomes 0x11.
    // Digits therefore sort before letters, and '_' (0x5F) after them.
    return unsigned(c.unicode() & 0xFF) & ~0x20u;
}

inline char AsciiUpper(QChar c)
{
    const ushort u = c.unicode();
    return char((u >= 'a' && u <= 'z') ? u - 32 : u);
}

} // namespace

int ComparePropNames(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned ka = NameKey(a[i]), kb = NameKey(b[i]);
        if (ka != kb)
            return ka < kb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

TPropTable::TPropTable(std::initializer_list<TPropInfo> props, const TPropTable* base)
{
    if (base)
        FProps = base->FProps;
    FProps.insert(FProps.end(), props.begin(), props.end());
    std::stable_sort(FProps.begin(), FProps.end(),
        [](const TPropInfo& x, const TPropInfo& y) { return ComparePropNames(x.Name, y.Name) < 0; });
}

const TPropInfo* TPropTable::Find(const QString& name) const
{
    for (const TPropInfo& p : FProps) {
        if (p.Name.size() != name.size())
            continue;
        bool same = true;
        for (qsizetype i = 0; i < name.size() && same; ++i)
            same = AsciiUpper(p.Name[i]) == AsciiUpper(name[i]);
        if (same)
            return &p;
    }
    return nullptr;
}
