#pragma once
// The columns of a data grid, in grid order (fixed columns included).

#include "UGridColumnItemEx.h"

#include <vector>

class TGridColumnCollectionEx final {
public:
    int Count() const { return int(FItems.size()); }
    // New columns copy Model (fonts and colours of the grid).
    void SetCount(int N, const TGridColumnItemEx& Model);
    bool Valid(int Index) const { return Index >= 0 && Index < Count(); }
    TGridColumnItemEx& Items(int Index) { return FItems.at(size_t(Index)); }
    const TGridColumnItemEx& Items(int Index) const { return FItems.at(size_t(Index)); }

    auto begin() { return FItems.begin(); }
    auto end() { return FItems.end(); }

private:
    std::vector<TGridColumnItemEx> FItems;
};
