/*
 * Keeps column definitions in insertion order, finds them by name and copies them onto a table.
 */
#include "UFieldDefs.h"

#include "UMemTable.h"
#include "USymbolKey.h"

void TFieldDefs::Add(const char* Name, TFieldType Type, int Size)
{
    FDefs.push_back({ QString::fromLatin1(Name), Type, Size });
}

int TFieldDefs::IndexOf(const QString& Name) const
{
    for (size_t i = 0; i < FDefs.size(); ++i) {
        if (SameText(FDefs[i].Name, Name))
            return int(i);
    }
    return -1;
}

bool TFieldDefs::ApplyTo(TMemTable& Table) const
{
    Table.ClearFieldDefs();
    for (const TFieldDef& d : FDefs) {
        // A rejected column ends the copy, with the earlier ones already defined on Table.
        if (!Table.AddFieldDef(d.Name, d.Type))
            return false;
    }
    return true;
}
