#pragma once
#include "UColor.h"

#include <QImage>

// Fills the whole of *bitmap plain (style 0) or with one of nine gradients
// from c1 to c2 (styles 1 to 9, in the order of the chart's back styles:
// left, right, top, bottom, left-top, left-bottom, right-top, right-bottom,
// centre). Other styles, no bitmap or an empty bitmap draw nothing.
void GradientFill(QImage* bitmap, TColor c1, TColor c2, int style);

// The colour at weight t between c1 and c2, each channel rounded half to even.
TColor GradientColor(TColor c1, TColor c2, double t);
