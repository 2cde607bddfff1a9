#pragma once
#include <QString>

#include <cstdint>

// One drawing object placed by the chart control's drawing tools; the fields
// keep the order in which drawing objects have always been laid out.
class XXLine final {
public:
    int32_t Tool = 0;
    QString Name;
    int32_t Color = 0;
    int32_t PointsNeeded = 0;
    uint8_t PenStyle = 0;
    int32_t PenWidth = 1;
    int32_t FontSize = 0;
    QString Text;
    int32_t Bar1 = 0, Bar2 = 0, Bar3 = 0;
    float Price1 = 0, Price2 = 0, Price3 = 0;
};
