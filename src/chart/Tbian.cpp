#include "Tbian.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr size_t kBlockBytes = TSeriesValues::Size * sizeof(double);
// Blocks kept for reuse, and the most of a kept block left mapped: a block
// of many bars gives its pages back rather than stay resident unused.
constexpr int kPoolBlocks = 64;
constexpr size_t kMaxClearedBytes = 64 * 1024;

struct TBlockPool {
    std::mutex Lock;
    std::array<double*, kPoolBlocks> Blocks{};
    int Count = 0;
};

// Never destroyed: series in static objects may be freed after it.
TBlockPool& Pool()
{
    static TBlockPool* pool = new TBlockPool;
    return *pool;
}

size_t PageBytes()
{
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return page;
}

double* TakeBlock()
{
    TBlockPool& pool = Pool();
    std::lock_guard<std::mutex> hold(pool.Lock);
    return pool.Count > 0 ? pool.Blocks[size_t(--pool.Count)] : nullptr;
}

// Zeroes the block (see TSeriesValues) and keeps it; false: the caller
// unmaps it.
bool KeepBlock(double* block, size_t usedValues)
{
    const size_t page = PageBytes();
    size_t cleared = (std::min(usedValues * sizeof(double), kBlockBytes) + page - 1) / page * page;
    if (cleared > kMaxClearedBytes)
        cleared = 0;
    if (cleared < kBlockBytes && madvise(reinterpret_cast<char*>(block) + cleared, kBlockBytes - cleared, MADV_DONTNEED) != 0)
        return false;
    std::memset(block, 0, std::min(cleared, kBlockBytes));
    TBlockPool& pool = Pool();
    std::lock_guard<std::mutex> hold(pool.Lock);
    if (pool.Count == kPoolBlocks)
        return false;
    pool.Blocks[size_t(pool.Count++)] = block;
    return true;
}

} // namespace

TSeriesValues::TSeriesValues()
{
    if ((FData = TakeBlock())) {
        FMapped = true;
        return;
    }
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
    if (!FMapped)
        std::free(FData);
    else if (!KeepBlock(FData, FUsed))
        munmap(FData, kBlockBytes);
}

TSeriesValues::TSeriesValues(const TSeriesValues& other) : TSeriesValues()
{
    std::memcpy(FData, other.FData, kBlockBytes);
    FUsed = Size;
}

TSeriesValues& TSeriesValues::operator=(const TSeriesValues& other)
{
    if (this != &other) {
        std::memcpy(FData, other.FData, kBlockBytes);
        FUsed = Size;
    }
    return *this;
}

static int ClampCount(int count) { return std::clamp(count, 0, Tbian::Capacity); }

Tbian::Tbian(const QString& name, int count) : Name(name), Count(ClampCount(count))
{
    // A name that does not own its characters (a view of a compiled
    // statement) is copied: the series may outlive the text.
    if (!Name.data_ptr().isMutable())
        Name = QString(name.constData(), name.size());
    Values.NoteUsed(size_t(Count));
}

void Tbian::SetValues(const double* values, int count)
{
    SetCount(count);
    if (values && Count > 0)
        std::copy(values, values + Count, Values.begin());
}

void Tbian::SetCount(int count)
{
    Count = ClampCount(count);
    Values.NoteUsed(size_t(Count));
}
