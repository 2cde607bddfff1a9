#pragma once
#include <QString>

#include <array>
#include <cstdint>

// Marks a missing value in a series; value ranges skip it.
inline constexpr double NoValue = -10000000.0;

// One named series, one value per bar, bar 0 the oldest. The storage is a
// fixed block so functions can address any bar below the capacity directly.
class Tbian final {
public:
    static constexpr int Capacity = 20000;

    Tbian(const QString& name, int count);

    // Copies exactly `count` values (clamped to the capacity).
    void SetValues(const double* values, int count);
    // Sets the number of valid values (clamped to 0..Capacity).
    void SetCount(int count);

    std::array<double, Capacity> Values{};
    QString Name;
    int Count = 0;
    // The interpreter's run that last wrote the series (its own bookkeeping).
    uint32_t RunStamp = 0;
};
