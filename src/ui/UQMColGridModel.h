#pragma once
// The cell store behind a data grid. Rows and columns here are the data
// cells only; the title row is the view's horizontal header.
//
// Cell writes never signal by themselves: a repaint request marks cells
// dirty and the model reports them once when control returns to the event
// loop, so a burst of ticks costs one paint.

#include <QAbstractTableModel>
#include <QFont>
#include <QPixmap>
#include <QStaticText>
#include <QString>

#include <memory>
#include <vector>

class TQMColGrid;

enum class TBitmapPlace : uint8_t { Centered, BeforeText };

// A cell's text laid out for drawing: shaped once per text, font and room,
// then drawn from the layout on every paint.
struct TCellLayout {
    QStaticText Text;
    QFont Source; // the cell's font as the colour hook gave it
    QFont Font;   // the one drawn, smaller when the text would be cut
    int Room = -1;
    bool Valid = false;
};

class TQMColGridModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TQMColGridModel(TQMColGrid* Grid);

    int rowCount(const QModelIndex& Parent = {}) const override;
    int columnCount(const QModelIndex& Parent = {}) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;
    bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override;

    // Rows and columns of cells; existing cells keep their contents.
    void SetShape(int Rows, int Cols);
    bool Valid(int Col, int Row) const { return Col >= 0 && Col < FCols && Row >= 0 && Row < FRows; }

    const QString& Text(int Col, int Row) const;
    // False (nothing stored) when the text is unchanged or the cell is outside.
    bool SetText(int Col, int Row, const QString& Text);
    void SetBitmap(int Col, int Row, const QPixmap* Bitmap, TBitmapPlace Place);
    const QPixmap* Bitmap(int Col, int Row, TBitmapPlace& Place) const;
    // The drawing cache of a cell; nullptr outside the grid.
    TCellLayout* Layout(int Col, int Row);
    void ClearRow(int Row);

    // Marks cells for repainting; reported on the next event-loop turn.
    void InvalidateCell(int Col, int Row);
    void InvalidateRect(int Col0, int Row0, int Col1, int Row1);
    void InvalidateAll();
    // Reports the marked cells now (also what the posted flush runs).
    void Flush();
    // Number of dataChanged reports made, for tests and the benchmark.
    int FlushCount() const { return FFlushCount; }

private:
    struct TCell {
        QString Text;
        const QPixmap* Bitmap = nullptr;
        TBitmapPlace Place = TBitmapPlace::Centered;
        bool Dirty = false;
        std::unique_ptr<TCellLayout> Layout; // made when first painted
    };

    TCell* Cell(int Col, int Row);
    const TCell* Cell(int Col, int Row) const;
    void MarkDirty(int Col, int Row);
    void ScheduleFlush();
    void ClearDirty();

    // Past this many single cells one range report is cheaper.
    static constexpr int kMaxSingleReports = 32;

    TQMColGrid* FGrid;
    int FRows = 0;
    int FCols = 0;
    std::vector<TCell> FCells; // row-major
    std::vector<int> FDirty;   // cell positions, each once
    bool FAllDirty = false;
    bool FFlushPosted = false;
    int FFlushCount = 0;
};
