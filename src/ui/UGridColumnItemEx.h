#pragma once
// One column of a data grid: its size, alignments, fonts and colours, and
// whether it takes part in flicker colouring.

#include <QColor>
#include <QFont>
#include <QString>

class TGridColumnItemEx final {
public:
    int Width = 64;
    // Upper width limit; 0 leaves the width free.
    int MaxWidth = 0;
    Qt::Alignment Alignment = Qt::AlignLeft;
    QString HeaderText;
    Qt::Alignment HeaderAlignment = Qt::AlignLeft;
    QFont Font;
    QColor FontColor;
    QFont HeaderFont;
    QColor HeaderFontColor;
    // Background of the column's data cells.
    QColor Color;
    bool IsFlicker = false;
};
