/*
 * Hands each cell's painting to the grid, adding the fixed counts to the model index: with one
 * fixed row, data row 0 is grid row 1.
 */
#include "UQMColGridDelegate.h"

#include "UQMColGrid.h"

TQMColGridDelegate::TQMColGridDelegate(TQMColGrid* Grid) : QStyledItemDelegate(Grid), FGrid(Grid) { }

void TQMColGridDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const
{
    const bool selected = Option.state.testFlag(QStyle::State_Selected);
    FGrid->PaintCell(*Painter, Option.rect, Index.column() + FGrid->FixedCols(), Index.row() + FGrid->FixedRows(), selected);
}
