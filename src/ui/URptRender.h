#pragma once
// Paints prepared pages; the preview, the JPEG export and the designer's
// preview all go through here.

#include "URptPrepared.h"

#include <QImage>

class QPainter;

// Paints one page at Dpi (pixels per inch) with the painter's origin at the
// page's top-left corner.
void RptPaintPage(QPainter& Painter, const TRptPreparedPage& Page, double Dpi);
// A white page image; null when Page is out of range or the size is absurd.
QImage RptRenderPage(const TRptPrepared& Report, int Page, double Dpi);
