#pragma once
#include <QString>

#include <cstddef>
#include <cstdint>

// Marks a missing value in a series; value ranges skip it.
inline constexpr double NoValue = -10000000.0;

// The value block of a series: Size doubles, all 0 at first. It is a
// mapping of its own, whose pages the system hands out zeroed on first
// touch, so a series pays for the bars it writes, not for all 160 KB:
// zero-filling every block cost more than compiling and running a program.
// A freed block is kept for the next series (every compile drops and makes
// a program's series): its first pages, as far as NoteUsed says, are
// cleared and stay mapped, the others are handed back to the system, which
// zeroes them again on the next touch.
class TSeriesValues final {
public:
    static constexpr size_t Size = 20000;

    TSeriesValues();
    ~TSeriesValues();
    TSeriesValues(const TSeriesValues& other);
    TSeriesValues& operator=(const TSeriesValues& other);

    double& operator[](size_t i) { return FData[i]; }
    const double& operator[](size_t i) const { return FData[i]; }
    double* data() { return FData; }
    const double* data() const { return FData; }
    double* begin() { return FData; }
    double* end() { return FData + Size; }
    const double* begin() const { return FData; }
    const double* end() const { return FData + Size; }
    static constexpr size_t size() { return Size; }
    // Values 0 .. n - 1 may be non-zero: those pages are cleared when the
    // block is reused. Only a hint of cost: the rest is zeroed too.
    void NoteUsed(size_t n) { FUsed = n > FUsed ? n : FUsed; }

private:
    double* FData;
    size_t FUsed = 0;
    bool FMapped; // false: from calloc, when no mapping could be made
};

// One named series, one value per bar, bar 0 the oldest. The storage is a
// fixed block so functions can address any bar below the capacity directly.
class Tbian final {
public:
    static constexpr int Capacity = int(TSeriesValues::Size);

    Tbian(const QString& name, int count);

    // Copies exactly `count` values (clamped to the capacity).
    void SetValues(const double* values, int count);
    // Sets the number of valid values (clamped to 0..Capacity).
    void SetCount(int count);

    TSeriesValues Values;
    QString Name;
    int Count = 0;
    // The interpreter's run that last wrote the series (its own bookkeeping).
    uint32_t RunStamp = 0;
};
