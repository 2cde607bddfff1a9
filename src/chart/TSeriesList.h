#pragma once
#include "Tbian.h"

#include <memory>
#include <vector>

// An owned, unsorted list of series; lookups are case-insensitive and return
// the first match in list order.
class TSeriesList final {
public:
    Tbian* Find(const QString& name) const;
    Tbian* Add(std::unique_ptr<Tbian> series);
    bool Contains(const Tbian* series) const;
    void Clear() { std::vector<std::unique_ptr<Tbian>>().swap(Items); }
    int Count() const { return int(Items.size()); }
    Tbian* At(int i) const { return Items[size_t(i)].get(); }

private:
    std::vector<std::unique_ptr<Tbian>> Items;
};
