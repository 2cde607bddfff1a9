#pragma once
#include <QString>

#include <array>
#include <cstdint>

// One drawing object placed by the chart control: tool code, colour, text and
// three points given as bar index and price.
class XXLine final {
public:
    int Tool = 0;
    uint32_t Color = 0;
    QString Text;
    std::array<int, 3> Bar{};
    std::array<double, 3> Price{};
};
