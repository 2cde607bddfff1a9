/*
 * Keeps cell texts, pixmap pointers and drawing caches in one row-major vector and answers the
 * view from it, while titles and editability come from the grid. Repaint requests mark cells or
 * the whole table and keep at most one Flush posted, which turns the marks into dataChanged
 * reports. SetText leaves the marking to its caller. SetShape swaps the vector inside a model
 * reset and drops pending marks, because stored positions depend on the column count.
 */
#include "UQMColGridModel.h"

#include "UQMColGrid.h"

#include <QMetaObject>

TQMColGridModel::TQMColGridModel(TQMColGrid* Grid) : QAbstractTableModel(Grid), FGrid(Grid) { }

int TQMColGridModel::rowCount(const QModelIndex& Parent) const
{
    // A valid parent would ask for children of a cell, and a table has none.
    return Parent.isValid() ? 0 : FRows;
}

int TQMColGridModel::columnCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : FCols;
}

QVariant TQMColGridModel::data(const QModelIndex& Index, int Role) const
{
    if (!Index.isValid() || (Role != Qt::DisplayRole && Role != Qt::EditRole))
        return {};
    return Text(Index.column(), Index.row());
}

QVariant TQMColGridModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal)
        return {};
    return FGrid->TitleData(Section, Role);
}

Qt::ItemFlags TQMColGridModel::flags(const QModelIndex& Index) const
{
    if (!Index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (FGrid->HasCellEditor(Index.column() + FGrid->FixedCols(), Index.row() + FGrid->FixedRows()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool TQMColGridModel::setData(const QModelIndex& Index, const QVariant& Value, int Role)
{
    if (Role != Qt::EditRole || FGrid->ReadOnly() || !Index.isValid())
        return false;
    // An unchanged text is still reported as accepted, but asks for no repaint.
    if (SetText(Index.column(), Index.row(), Value.toString()))
        InvalidateCell(Index.column(), Index.row());
    return true;
}

void TQMColGridModel::SetShape(int Rows, int Cols)
{
    Rows = qMax(Rows, 0);
    Cols = qMax(Cols, 0);
    if (Rows == FRows && Cols == FCols)
        return;
    beginResetModel();
    std::vector<TCell> cells(size_t(Rows) * size_t(Cols));
    // Moves only the overlap of both shapes. Cell() still reads the old column count here, so
    // FRows and FCols must not change before this loop ends: going from 3 to 2 columns, column 1
    // of row 1 moves from position 4 to 3.
    for (int r = 0; r < qMin(Rows, FRows); ++r)
        for (int c = 0; c < qMin(Cols, FCols); ++c)
            cells[size_t(r) * size_t(Cols) + size_t(c)] = std::move(*Cell(c, r));
    for (TCell& c : cells)
        c.Dirty = false; // the reset repaints everything
    FCells = std::move(cells);
    FRows = Rows;
    FCols = Cols;
    FDirty.clear();
    FAllDirty = false;
    endResetModel();
}

TQMColGridModel::TCell* TQMColGridModel::Cell(int Col, int Row)
{
    return Valid(Col, Row) ? &FCells[size_t(Row) * size_t(FCols) + size_t(Col)] : nullptr;
}

const TQMColGridModel::TCell* TQMColGridModel::Cell(int Col, int Row) const
{
    return Valid(Col, Row) ? &FCells[size_t(Row) * size_t(FCols) + size_t(Col)] : nullptr;
}

const QString& TQMColGridModel::Text(int Col, int Row) const
{
    static const QString empty;
    const TCell* c = Cell(Col, Row);
    // The reference points into the cell store, so it must not be kept across SetShape.
    return c ? c->Text : empty;
}

bool TQMColGridModel::SetText(int Col, int Row, const QString& Text)
{
    TCell* c = Cell(Col, Row);
    if (!c || c->Text == Text)
        return false;
    c->Text = Text;
    // The layout object is kept for reuse and only marked stale.
    if (c->Layout)
        c->Layout->Valid = false;
    return true;
}

TCellLayout* TQMColGridModel::Layout(int Col, int Row)
{
    TCell* c = Cell(Col, Row);
    if (!c)
        return nullptr;
    if (!c->Layout)
        c->Layout = std::make_unique<TCellLayout>();
    return c->Layout.get();
}

void TQMColGridModel::SetBitmap(int Col, int Row, const QPixmap* Bitmap, TBitmapPlace Place)
{
    if (TCell* c = Cell(Col, Row)) {
        // Only the pointer is stored, so the pixmap must outlive its stay in the cell.
        c->Bitmap = Bitmap;
        c->Place = Place;
        InvalidateCell(Col, Row);
    }
}

const QPixmap* TQMColGridModel::Bitmap(int Col, int Row, TBitmapPlace& Place) const
{
    const TCell* c = Cell(Col, Row);
    if (!c)
        return nullptr;
    Place = c->Place;
    return c->Bitmap;
}

void TQMColGridModel::ClearRow(int Row)
{
    for (int c = 0; c < FCols; ++c) {
        TCell* cell = Cell(c, Row);
        if (cell && (!cell->Text.isEmpty() || cell->Bitmap)) {
            cell->Text.clear();
            cell->Bitmap = nullptr;
            cell->Layout.reset();
            MarkDirty(c, Row);
        }
    }
}

void TQMColGridModel::InvalidateCell(int Col, int Row)
{
    MarkDirty(Col, Row);
}

void TQMColGridModel::InvalidateRect(int Col0, int Row0, int Col1, int Row1)
{
    for (int r = qMax(Row0, 0); r <= qMin(Row1, FRows - 1); ++r)
        for (int c = qMax(Col0, 0); c <= qMin(Col1, FCols - 1); ++c)
            MarkDirty(c, r);
}

void TQMColGridModel::InvalidateAll()
{
    if (FRows == 0 || FCols == 0)
        return;
    // Single marks made earlier stay listed; ClearDirty resets them together with this flag.
    FAllDirty = true;
    ScheduleFlush();
}

void TQMColGridModel::MarkDirty(int Col, int Row)
{
    TCell* c = Cell(Col, Row);
    // The Dirty flag keeps a position from being listed twice, and a pending full repaint already
    // covers the cell.
    if (!c || c->Dirty || FAllDirty)
        return;
    c->Dirty = true;
    // With 5 columns, column 2 of row 3 is stored as 17; Flush gets them back as 17 / 5 = 3 and 17
    // % 5 = 2.
    FDirty.push_back(Row * FCols + Col);
    ScheduleFlush();
}

void TQMColGridModel::ScheduleFlush()
{
    if (FFlushPosted)
        return;
    FFlushPosted = true;
    QMetaObject::invokeMethod(this, &TQMColGridModel::Flush, Qt::QueuedConnection);
}

void TQMColGridModel::ClearDirty()
{
    for (int p : FDirty)
        if (size_t(p) < FCells.size())
            FCells[size_t(p)].Dirty = false;
    FDirty.clear();
    FAllDirty = false;
}

void TQMColGridModel::Flush()
{
    // Reset first, so that a cell marked by a slot during the reports below can post a new flush.
    FFlushPosted = false;
    if (!FAllDirty && FDirty.empty())
        return;
    ++FFlushCount;
    if (FAllDirty || int(FDirty.size()) > kMaxSingleReports) {
        // Marks go before the signal, otherwise those a slot sets during it would be wiped. With
        // 33 marked cells the one report spans the whole table.
        ClearDirty();
        Q_EMIT dataChanged(index(0, 0), index(FRows - 1, FCols - 1));
        return;
    }
    // Copy first: a slot may write cells and mark them again.
    const std::vector<int> dirty = std::move(FDirty);
    FDirty.clear();
    for (int p : dirty) {
        FCells[size_t(p)].Dirty = false;
        const QModelIndex i = index(p / FCols, p % FCols);
        Q_EMIT dataChanged(i, i);
    }
}
