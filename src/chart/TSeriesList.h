#pragma once
#include "Tbian.h"

#include <QHash>

#include <memory>
#include <vector>

// An owned, unsorted list of series; lookups are case-insensitive and return
// the first match in list order. A series keeps the name it was added with.
class TSeriesList final {
public:
    Tbian* Find(const QString& name) const;
    Tbian* Add(std::unique_ptr<Tbian> series);
    bool Contains(const Tbian* series) const;
    void Clear();
    int Count() const { return int(Items.size()); }
    Tbian* At(int i) const { return Items[size_t(i)].get(); }

private:
    std::vector<std::unique_ptr<Tbian>> Items;
    // First position of each ASCII name, lower-cased; every lookup of a run
    // goes through here, and the lists grow with the program.
    QHash<QString, int> AsciiFirst;
    // Positions of the other names: some fold onto ASCII letters (the Kelvin
    // sign onto "k"), so an ASCII lookup still has to look at them.
    std::vector<int> Others;
};
