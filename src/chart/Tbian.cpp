#include "Tbian.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>

namespace {

constexpr size_t kBlockBytes = TSeriesValues::Size * sizeof(double);

} // namespace

TSeriesValues::TSeriesValues()
{
    void* p = mmap(nullptr, kBlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    FMapped = p != MAP_FAILED;
    if (!FMapped) {
        // Out of mappings: an ordinary zeroed block does the same.
        p = std::calloc(TSeriesValues::Size, sizeof(double));
        if (!p)
            throw std::bad_alloc();
    }
    FData = static_cast<double*>(p);
}

TSeriesValues::~TSeriesValues()
{
    if (FMapped)
        munmap(FData, kBlockBytes);
    else
        std::free(FData);
}

TSeriesValues::TSeriesValues(const TSeriesValues& other) : TSeriesValues()
{
    std::memcpy(FData, other.FData, kBlockBytes);
}

TSeriesValues& TSeriesValues::operator=(const TSeriesValues& other)
{
    if (this != &other)
        std::memcpy(FData, other.FData, kBlockBytes);
    return *this;
}

static int ClampCount(int count) { return std::clamp(count, 0, Tbian::Capacity); }

Tbian::Tbian(const QString& name, int count) : Name(name), Count(ClampCount(count)) {}

void Tbian::SetValues(const double* values, int count)
{
    Count = ClampCount(count);
    if (values && Count > 0)
        std::copy(values, values + Count, Values.begin());
}

void Tbian::SetCount(int count) { Count = ClampCount(count); }
