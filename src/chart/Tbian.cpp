#include "Tbian.h"

#include <algorithm>

static int ClampCount(int count) { return std::clamp(count, 0, Tbian::Capacity); }

Tbian::Tbian(const QString& name, int count) : Name(name), Count(ClampCount(count)) {}

void Tbian::SetValues(const double* values, int count)
{
    Count = ClampCount(count);
    if (values && Count > 0)
        std::copy(values, values + Count, Values.begin());
}

void Tbian::SetCount(int count) { Count = ClampCount(count); }
