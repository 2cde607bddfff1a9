#pragma once
// Paints the data cells of a grid through the grid's colour, alignment and
// cell painting hooks.

#include <QStyledItemDelegate>

class TQMColGrid;

class TQMColGridDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TQMColGridDelegate(TQMColGrid* Grid);

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;

private:
    TQMColGrid* FGrid;
};
