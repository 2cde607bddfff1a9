#pragma once
// The base of every data grid of the main window: data coordinates that
// leave out the title row, a read-only default, per-row flicker colours on
// marked columns, the standard look and its presets, and column titles from
// the text table under keys made from the grid's class name.

#include "UColor.h"
#include "UFramePacer.h"
#include "UGridColumnCollectionEx.h"
#include "UGridColumnDef.h"
#include "UQMColGridModel.h"

#include <QFont>
#include <QTableView>

#include <vector>

class TSYSResources;
class TQMColGridDelegate;
class TGridLineStyle;

// Font styles of the columns; a set of these bits.
enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t;

// Renderings of the grid; only their colours and sizes matter here.
enum class TGridLook : uint8_t { Standard, XP, Soft, Office2007 };

// What the cell colour hook may change for one cell.
struct TCellStyle {
    QColor Brush;
    QFont Font;
    QColor FontColor;
};

class TQMColGrid : public QTableView, public TFrameClient {
    Q_OBJECT
public:
    // ClassName is the grid's text-table key (ResClassId).
    explicit TQMColGrid(QWidget* Owner = nullptr, const QString& ClassName = QStringLiteral("TQMColGrid"));
    ~TQMColGrid() override;

    // ---- data coordinates ----
    int DataRowCount() const { return FDataRowCount; }
    void SetDataRowCount(int N);
    int DataColCount() const { return FDataColCount; }
    void SetDataColCount(int N);
    QString GetDataCell(int Col, int Row) const;
    void SetDataCell(int Col, int Row, const QString& Text);
    // Places Bitmap (not owned) in a data cell, vertically centred.
    void SetDataCellBitmap(int Col, int Row, const QPixmap* Bitmap, TBitmapPlace Place);
    void SetColTitle(int Col, const QString& Text);
    QString ColTitle(int Col) const;
    bool IsFlickerCol(int Col) const;
    void SetFlickerCol(int Col, bool Value);

    // ---- grid counts (fixed rows and columns included) ----
    int RowCount() const { return FRowCount; }
    void SetRowCount(int N);
    int ColCount() const { return FColumns.Count(); }
    void SetColCount(int N);
    int FixedRows() const { return FFixedRows; }
    int FixedCols() const { return FFixedCols; }
    TGridColumnCollectionEx& Columns() { return FColumns; }
    const TGridColumnCollectionEx& Columns() const { return FColumns; }
    TQMColGridModel* GridModel() const { return FModel; }

    // ---- columns ----
    int ColWidth(int Col) const;
    void SetColWidth(int Col, int Width);
    void SetColMaxWidth(int Col, int Width);
    void SetColAlignment(int Col, Qt::Alignment Alignment);
    void SetColHeaderAlignment(int Col, Qt::Alignment Alignment);
    int SumColWidths() const;
    // Widths, limits and alignments of the first Count data columns.
    void SetupColumns(const TGridColumnDef* Defs, int Count);
    // Title of each column from the text table, the table's title the default.
    void LoadColumnTitles(const TGridColumnDef* Defs, int Count);
    // Records the current widths (and the grid width) as reference sizes;
    // with ColumnSizeSynch on, the columns follow later grid widths.
    void SaveColSizes();
    const std::vector<int>& RefColSizes() const { return FRefColSizes; }
    bool ColumnSizeSynch() const { return FColumnSizeSynch; }
    void SetColumnSizeSynch(bool Value) { FColumnSizeSynch = Value; }

    // ---- properties ----
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    bool FlickerActive() const { return FFlickerActive; }
    void SetFlickerActive(bool Value);
    TColor FlickerUpColor() const { return FFlickerUpColor; }
    void SetFlickerUpColor(TColor Value) { FFlickerUpColor = Value; }
    TColor FlickerDownColor() const { return FFlickerDownColor; }
    void SetFlickerDownColor(TColor Value) { FFlickerDownColor = Value; }
    int FontSize() const { return FFontSize; }
    void SetFontSize(int N);
    TFontStyles FontStyles() const { return FFontStyles; }
    void SetFontStyles(TFontStyles S);

    TSYSResources* Resources = nullptr; // not owned
    QString ResClassId;

    QString GetWord(const QString& ResId, const QString& Default) const;
    QString GetTitle(const QString& ResId, const QString& Default) const;
    // The key of column title I: "<ResClassId>_GridTitle(<I>)".
    QString TitleKey(int I) const;

    // ---- looks ----
    bool BandsActive() const { return FBandsActive; }
    void SetBandsActive(bool Value);
    QColor BandPrimary() const { return FBandPrimary; }
    QColor BandSecondary() const { return FBandSecondary; }
    void SetBandColors(const QColor& Primary, const QColor& Secondary);
    TGridLook Look() const { return FLook; }
    void SetLook(TGridLook Value) { FLook = Value; }
    bool ShowSelection() const { return FShowSelection; }
    void SetShowSelection(bool Value);
    QColor SelectionColor() const { return FSelectionColor; }
    void SetSelectionColor(const QColor& Value);
    bool BorderSingle() const { return frameShape() != QFrame::NoFrame; }
    void SetBorderSingle(bool Value);
    QColor GridLineColor() const;
    void SetGridLineColor(const QColor& Value);
    QColor GridColor() const { return FGridColor; }
    QColor GridFontColor() const { return FGridFontColor; }
    void SetGridColors(const QColor& Background, const QColor& FontColor);
    int DefaultRowHeight() const;
    void SetDefaultRowHeight(int H);
    int TitleRowHeight() const { return FTitleRowHeight; }
    void SetTitleRowHeight(int H);
    QFont TitleFont() const { return FTitleFont; }
    void SetTitleFont(const QFont& F);
    void SetGridFont(const QFont& F);
    // Sets family and size of every column's font (and size of its header).
    void SetColumnFonts(const QString& Family, int Size);

    static QFont MakeFont(const QString& Family, int PointSize);
    static QColor SysWindowColor();
    static QColor SysWindowTextColor();
    static QColor SysInactiveCaptionColor();

    // ---- repainting (coalesced to one report per event-loop turn) ----
    void RepaintCell(int Col, int Row);
    void RepaintRow(int Row);
    void RepaintCol(int Col);
    void RepaintAll();

    // ---- hooks and events (grid coordinates where named ACol/ARow) ----
    virtual void GetCellColor(int ACol, int ARow, bool Selected, TCellStyle& Style);
    virtual Qt::Alignment GetCellAlignment(int ACol, int ARow) const;
    virtual bool HasCellEditor(int ACol, int ARow) const;
    // Called after a data cell was painted.
    virtual void DrawCell(QPainter& Painter, int ACol, int ARow, const QRect& Rect, bool Selected);

    virtual int16_t RowFlicker(int Row);
    virtual void DblClickCell(QObject* Sender, int ARow, int ACol);
    void RowChanged(QObject* Sender, int OldRow, int NewRow);
    virtual void DataCellDblClick(int Row, int Col);
    virtual void DataRowChanged(int Row);
    virtual void ClearData();
    virtual void LookDark();
    virtual void LookSilver();
    virtual void LookSystem();
    virtual void LookDarkLarge();
    virtual void ApplyLook();
    virtual void LoadTitles();

    // Makes data row Row the current row without raising the row change.
    void SelectDataRow(int Row);
    // Current data row; -1 when none.
    int CurrentDataRow() const;

    // Used by the model and the delegate.
    QVariant TitleData(int Section, int Role);
    void PaintCell(QPainter& Painter, const QRect& Rect, int ACol, int ARow, bool Selected);

protected:
    void resizeEvent(QResizeEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    // Changed cells reach the screen with the next frame, and only those
    // on screen then.
    void dataChanged(const QModelIndex& TopLeft, const QModelIndex& BottomRight, const QList<int>& Roles) override;
    void FrameUpdate() override;
    // Grids that fill cells late: FrameRefresh runs at each frame they
    // asked for (RequestFrame) and writes what is on screen; RowNeeded runs
    // before a row's cells are read or painted and writes what is still due.
    virtual void FrameRefresh() { }
    virtual void RowNeeded(int Row) { }
    // Data cell repainted with the frame (this one, inside FrameRefresh)
    // when it is on screen.
    void ShowCellAtFrame(int Col, int Row);
    // Data rows on screen, First > Last when none.
    void VisibleRows(int& First, int& Last) const;

private:
    void ApplyShape();
    void OnSectionResized(int Section, int OldSize, int NewSize);
    void FollowGridWidth();
    void LookDarkColors();
    TGridColumnItemEx NewColumnModel() const;
    void DrawCellText(QPainter& Painter, const QRect& TextRect, const QString& Text, const QFont& Font,
        Qt::Alignment Alignment, TCellLayout& Layout);

    TQMColGridModel* FModel = nullptr;
    TQMColGridDelegate* FDelegate = nullptr;
    TGridLineStyle* FLineStyle = nullptr; // owned through its parent
    TGridColumnCollectionEx FColumns;
    int FRowCount = 2;
    int FFixedRows = 1;
    int FFixedCols = 0;
    int FDataRowCount = 0;
    int FDataColCount = 0;
    bool FReadOnly = false;
    bool FFlickerActive = false;
    TColor FFlickerUpColor = 16711680;
    TColor FFlickerDownColor = 255;
    int FFontSize = 8;
    TFontStyles FFontStyles = 0;
    bool FBandsActive = false;
    QColor FBandPrimary;
    QColor FBandSecondary;
    TGridLook FLook = TGridLook::Standard;
    bool FShowSelection = true;
    QColor FSelectionColor;
    QColor FGridColor;
    QColor FGridFontColor;
    int FTitleRowHeight = 19;
    QFont FTitleFont;
    std::vector<int> FRefColSizes;
    int FRefGridWidth = 0;
    bool FColumnSizeSynch = false;
    bool FSilentRowChange = false;
    bool FFollowing = false;
    // Changed cells not yet repainted: columns x, rows y, in data cells.
    std::vector<QRect> FDirtyCells;
    bool FInFrame = false;
};
