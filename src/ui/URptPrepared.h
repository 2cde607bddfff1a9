#pragma once
// A prepared report: pages of placed texts, in millimetres. Exports and the
// preview work only on this.

#include "URptTemplate.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

struct TRptPrintedItem {
    QRectF Rect; // on the page
    QString Text;
    TRptFont Font;
    Qt::Alignment Align = Qt::AlignLeft | Qt::AlignVCenter;
    bool Frame = false;
    QColor Color = Qt::black;
    // Serial number of the printed band: the items of one band form one row
    // in the table-like exports.
    int Row = 0;
};

struct TRptPreparedPage {
    std::vector<TRptPrintedItem> Items;
};

struct TRptPrepared {
    QString Name;
    QSizeF PageSize{210, 297};
    std::vector<TRptPreparedPage> Pages;
};
