#pragma once
// One row of a grid's column table: default title, width, upper width limit
// (0 for none) and alignment of the column and its title.

#include <Qt>

struct TGridColumnDef {
    const char* Title; // UTF-8
    int Width;
    int MaxWidth;
    Qt::Alignment Alignment;
};
