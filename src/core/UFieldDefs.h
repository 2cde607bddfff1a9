#pragma once
// A list of column definitions for the statements' in-memory tables: name,
// type and, for strings, the size in characters.

#include "UDataSet.h"

#include <QString>

#include <vector>

class TMemTable;

struct TFieldDef {
    QString Name;
    TFieldType Type = TFieldType::String;
    int Size = 0;
};

class TFieldDefs final {
public:
    void Clear() { FDefs.clear(); }
    void Add(const char* Name, TFieldType Type, int Size = 0);
    int Count() const { return int(FDefs.size()); }
    const TFieldDef& operator[](int Index) const { return FDefs.at(size_t(Index)); }
    // Index of a column, names compared ASCII case-insensitively; -1 if none.
    int IndexOf(const QString& Name) const;
    // Defines these columns on Table (before it is opened).
    bool ApplyTo(TMemTable& Table) const;

private:
    std::vector<TFieldDef> FDefs;
};
